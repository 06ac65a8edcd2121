// The desktop window: page serving, the command bridge, events, start-up
// files, confinement to the page and storage that outlives a run.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;

describe('the window', () => {
  let app;
  before(async () => {
    app = await App.start({ args: [EXAMPLE] });
  });
  after(async () => {
    await app?.close();
  });

  test('shows the embedded page, titled Quillmarch', async () => {
    assert.equal(await app.title(), 'Quillmarch');
    assert.equal(await app.url(), 'quillmarch://localhost/index.html');
    assert.equal(await app.text('.product'), 'Quillmarch');
  });

  test('serves the page under its content-security policy', async () => {
    const blocked = await app.executeAsync(
      `const done = arguments[0];
       fetch('https://example.com/').then(() => done('fetched'), () => done('blocked'));`,
    );
    assert.equal(blocked, 'blocked');
  });

  test('answers commands with JSON, images and error strings', async () => {
    const info = await app.ipc('doc_info', { path: EXAMPLE });
    assert.equal(info.status, 200);
    assert.equal(info.type, 'application/json');
    assert.deepEqual(JSON.parse(info.body), {
      path: EXAMPLE,
      name: 'example.pdf',
      bytes: 1251,
      sha256: createHash('sha256').update(readFileSync(EXAMPLE)).digest('hex'),
      pages: [{ w: 612, h: 792 }, { w: 792, h: 612 }],
      scanned: false,
    });

    const image = await app.ipc('page_image', { path: EXAMPLE, page: 0, width: 300 });
    assert.equal(image.status, 200);
    assert.equal(image.type, 'image/jpeg');
    assert.ok(image.body > 1000);

    const unknown = await app.ipc('Scan');
    assert.notEqual(unknown.status, 200);
    assert.equal(JSON.parse(unknown.body).message, 'Command Scan not found');

    const missing = await app.ipc('doc_info', { path: '/no/such.pdf' });
    assert.equal(JSON.parse(missing.body).message, 'Could not open this PDF (No such file or directory (os error 2)).');
  });

  test('turns a page image into a picture of the requested width', async () => {
    const width = await app.executeAsync(
      `const [path, done] = arguments;
       fetch('ipc://localhost/page_image', { method: 'POST', body: JSON.stringify({ path, page: 1, width: 321 }) })
         .then((r) => r.arrayBuffer())
         .then((bytes) => {
           const image = new Image();
           image.onload = () => done(image.naturalWidth);
           image.onerror = () => done('not an image');
           image.src = URL.createObjectURL(new Blob([bytes], { type: 'image/jpeg' }));
         });`,
      [EXAMPLE],
    );
    assert.equal(width, 321);
  });

  test('opens the files it was started with', async () => {
    const name = await waitFor(
      () => app.execute(`return document.querySelector('.viewer .name')?.textContent ?? document.body.innerText`),
      { what: 'the document' },
    );
    assert.equal(name, 'example.pdf');
  });

  test('delivers production progress to the page while it runs', async () => {
    const out = join(app.home.root, 'productions');
    const events = await app.executeAsync(
      `const [path, out, done] = arguments;
       const seen = [];
       const previous = window.__quillmarchEvent;
       window.__quillmarchEvent = (name, payload) => {
         if (name === 'produce-progress') seen.push(payload);
         previous?.(name, payload);
       };
       const job = { docs: [{ path }], out_dir: out, name_by_bates: false, dpi: 100,
         bates: { enabled: true, prefix: 'E2E', start: 1, digits: 3, position: 'br', size: 10, margin: 18 } };
       fetch('ipc://localhost/produce', { method: 'POST', body: JSON.stringify({ job }) })
         .then((r) => r.json()).then((report) => done({ seen, report }));`,
      [EXAMPLE, out],
    );
    // One event per page, then the check of the produced file, ending with it checked.
    assert.deepEqual(
      events.seen.filter((e) => e.phase === undefined),
      [
        { file: 0, files: 1, page: 1, pages: 2 },
        { file: 0, files: 1, page: 2, pages: 2 },
      ],
    );
    const checks = events.seen.slice(2);
    assert.ok(checks.length > 0 && checks.every((e) => e.phase === 'check'), JSON.stringify(events.seen));
    assert.deepEqual(checks.at(-1), {
      file: 0, files: 1, page: 2, pages: 2, phase: 'check', checked: 1, checked_pages: 2, check_pages: 2,
    });
    assert.ok(existsSync(events.report.files[0].output));
  });

  test('stays on its own page', async () => {
    await app.execute("window.location.href = 'https://example.com/'; return null;");
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await app.url(), 'quillmarch://localhost/index.html');
  });

  test('writes the state file at start', () => {
    const state = JSON.parse(readFileSync(join(app.home.config, 'Quillmarch', 'state.json'), 'utf8'));
    assert.match(state.install_id, /^[0-9a-f-]{36}$/);
  });
});

test('keeps the page storage across runs', async () => {
  const home = freshHome();
  const first = await App.start({ home });
  await first.execute("localStorage.setItem('theme', 'dark'); return null;");
  await first.close();
  const second = await App.start({ home });
  try {
    assert.equal(await second.execute("return localStorage.getItem('theme');"), 'dark');
  } finally {
    await second.close();
  }
});
