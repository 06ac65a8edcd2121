// The window's PDF work on engine processes: a production stuck in the
// engine does not hold up other documents and fails with the file and page
// named, and a production cancelled from the dialog leaves nothing behind.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;

// A one-page PDF whose page names itself as its /Parent: reading it works,
// copying its page into another document never ends inside the engine.
function pageTreeLoop(file) {
  const qdf = `${file}.qdf`;
  execFileSync('qpdf', ['--qdf', '--object-streams=disable', '--empty', '--pages', EXAMPLE, '1', '--', qdf]);
  const page = /page 1: (\d+) 0 R/.exec(execFileSync('qpdf', ['--show-pages', qdf], { encoding: 'utf8' }))[1];
  const looped = readFileSync(qdf, 'latin1').replace(/\/Parent \d+ 0 R/g, `/Parent ${page} 0 R`);
  writeFileSync(qdf, looped, 'latin1');
  writeFileSync(file, execFileSync('fix-qdf', [qdf]));
}

// The first page of the example, whose email and account number are found
// on every page, `pages` times over.
function redactedOnEveryPage(file, pages) {
  execFileSync('qpdf', ['--empty', '--pages', EXAMPLE, Array(pages).fill('1').join(','), '--', file]);
}

const dialogText = (app) => app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);
const productionFolders = (home) => {
  const root = join(home.documents, 'Quillmarch');
  return existsSync(root) ? readdirSync(root).filter((name) => name.startsWith('Production ')) : [];
};

test('while a production hangs in an engine, other documents still show, and it fails naming the page', async () => {
  const home = freshHome();
  const loop = join(home.tmp, 'loop.pdf');
  pageTreeLoop(loop);
  const other = join(home.tmp, 'other.pdf');
  redactedOnEveryPage(other, 6);
  const app = await App.start({ home, args: [loop], env: { QUILLMARCH_ENGINES: '2', QUILLMARCH_ENGINE_TIMEOUT: '8' } });
  try {
    await waitFor(() => app.execute(`return !!document.querySelector('figure.page[data-page="0"] img')`), {
      what: 'the loop file shown',
      timeout: 30000,
    });
    await app.click('button[title="Produce (Ctrl Enter)"]');
    await app.click('[role="dialog"] button.primary');
    await waitFor(async () => (await dialogText(app)).includes('Cancel production'), { what: 'the production running' });

    // Stuck: the other engine draws another document's pages meanwhile.
    const started = Date.now();
    for (let page = 0; page < 6; page += 1) {
      const image = await app.ipc('page_image', { path: other, page, width: 800 });
      assert.equal(image.status, 200, JSON.stringify(image));
      assert.equal(image.type, 'image/jpeg');
      assert.ok(image.body > 1000, `page ${page}: ${image.body} bytes`);
    }
    const drawn = Date.now() - started;
    assert.match(await dialogText(app), /Cancel production/, 'the production was still stuck');
    console.log(`six pages of another document drawn in ${drawn} ms while the production hung`);

    const alert = await waitFor(
      () => app.execute(`return document.querySelector('[role="dialog"] [role="alert"]')?.textContent ?? ''`),
      { what: 'the failure', timeout: 30000 },
    );
    assert.equal(alert, 'loop.pdf, page 1: the PDF engine stopped responding, so this file cannot be processed.');

    // Afterwards the window works as before: reading, drawing and producing.
    const info = await app.ipc('doc_info', { path: other });
    assert.equal(info.status, 200, info.body);
    assert.equal(JSON.parse(info.body).pages.length, 6);
    const job = {
      docs: [{ path: other }],
      bates: [true, 'OK', 1, 3, '', 'br', 10, 18],
      out_dir: '',
      name_by_bates: true,
      dpi: 100,
    };
    const produced = await app.ipc('produce', { job });
    assert.equal(produced.status, 200, produced.body);
    assert.equal(JSON.parse(produced.body).files[0].pages, 6);
  } finally {
    await app.close();
  }
});

test('Cancel production stops a long production at once and keeps nothing of it', async () => {
  const home = freshHome();
  const long = join(home.tmp, 'long.pdf');
  redactedOnEveryPage(long, 300);
  const app = await App.start({ home, args: [long] });
  try {
    await waitFor(() => app.execute(`return !!document.querySelector('figure.page[data-page="0"] img')`), {
      what: 'the document',
      timeout: 30000,
    });
    await app.click('.actions button.primary'); // Find
    await waitFor(() => app.execute(`return !!document.querySelector('.summary')`), { what: 'the scan', timeout: 60000 });
    const history = (await app.ipc('history')).body;
    await app.click('button[title="Produce (Ctrl Enter)"]');
    const marks = Number(/Redactions\s*(\d+)/.exec(await dialogText(app))?.[1]);
    assert.ok(marks >= 300, `${marks} redactions`);
    await app.click('[role="dialog"] button.primary');
    await waitFor(async () => /\b[1-9]\d* of 300\b/.test(await dialogText(app)), {
      what: 'pages being made',
      timeout: 30000,
    });
    assert.equal(productionFolders(home).length, 1, 'the production has its folder');

    const asked = Date.now();
    await app.execute(
      `[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.includes('Cancel production')).click(); return null;`,
    );
    await waitFor(async () => (await dialogText(app)).includes('The production was cancelled and nothing was kept.'), {
      what: 'the cancel',
      timeout: 15000,
    });
    console.log(`cancelled in ${Date.now() - asked} ms`);
    assert.deepEqual(productionFolders(home), []);
    assert.equal((await app.ipc('history')).body, history);
    assert.equal((await app.ipc('cancel_production')).body, 'null');
  } finally {
    await app.close();
  }
});
