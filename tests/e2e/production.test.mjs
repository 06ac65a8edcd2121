// Producing from the window: the dialog's confirm, run and done phases,
// the files on disk, the history, and failures shown in the dialog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;

describe('producing', () => {
  let app;
  before(async () => {
    app = await App.start({ home: freshHome(), args: [EXAMPLE] });
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 2`), {
      what: 'the pages',
    });
  });
  after(async () => {
    await app?.close();
  });

  const dialogText = () => app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);

  test('a box drawn and produced lands in a dated folder with both logs', async () => {
    await app.drag('figure.page[data-page="0"] .surface', [60, 120], [400, 160]);
    await app.click('button[title="Produce (Ctrl Enter)"]');
    const confirm = await dialogText();
    assert.match(confirm, /Produce documents/);
    assert.match(confirm, /DOC000001 – DOC000002/);
    assert.match(confirm, /Redactions\s*1/);
    await app.click('[role="dialog"] button.primary');
    const done = await waitFor(async () => {
      const text = await dialogText();
      return text.includes('Production ready') && text;
    }, { what: 'the production', timeout: 30000 });
    assert.match(done, /1 file · 2 pages saved\. Click a file to open it\./);
    assert.match(done, /DOC000001-DOC000002\.pdf/);
    assert.match(done, /Production log\.csv/);
    assert.match(done, /Redaction log\.csv/);

    const root = join(app.home.documents, 'Quillmarch');
    const [folder] = readdirSync(root).filter((name) => name.startsWith('Production '));
    assert.ok(folder, readdirSync(root).join(', '));
    for (const name of ['DOC000001-DOC000002.pdf', 'Production log.csv', 'Redaction log.csv']) {
      assert.ok(existsSync(join(root, folder, name)), name);
    }
    await app.click('[role="dialog"] footer button.primary'); // Done
    assert.equal(await dialogText(), '');
  });

  test('the Productions dialog lists it and can forget it', async () => {
    await app.click('button[title="Past productions and where they are saved (H)"]');
    const text = await dialogText();
    assert.match(text, /Productions/);
    assert.match(text, /DOC000001 – DOC000002/);
    await app.click('[role="dialog"] button.danger');
    await waitFor(async () => (await dialogText()).includes('Nothing produced yet'), { what: 'the empty list' });
    await app.click('[role="dialog"] button[aria-label="Close"]');
  });

  test('a failure is shown in the dialog, which stays open and retries', async () => {
    // The output folder turns into a file, so no production folder can be made in it.
    const root = join(app.home.documents, 'Quillmarch');
    renameSync(root, root + '.moved');
    writeFileSync(root, '');
    await app.click('button[title="Produce (Ctrl Enter)"]');
    await app.click('[role="dialog"] button.primary');
    const alert = await waitFor(
      () => app.execute(`return document.querySelector('[role="dialog"] [role="alert"]')?.textContent ?? ''`),
      { what: 'the failure' },
    );
    assert.match(alert, /^Cannot create the output folder .*Quillmarch\/Production .*: Not a directory \(os error 20\)$/);
    assert.match(await dialogText(), /Produce documents/);

    rmSync(root);
    renameSync(root + '.moved', root);
    await app.click('[role="dialog"] button.primary');
    await waitFor(async () => (await dialogText()).includes('Production ready'), { what: 'the retry' });
    await app.click('[role="dialog"] footer button.primary');
  });
});

test('a source changed after it was opened is refused in the dialog, before any folder is made', async () => {
  const home = freshHome();
  const source = join(home.tmp, 'Exhibit 4.pdf');
  copyFileSync(EXAMPLE, source);
  const app = await App.start({ home, args: [source] });
  try {
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 2`), {
      what: 'the pages',
    });
    await app.drag('figure.page[data-page="0"] .surface', [60, 120], [400, 160]);
    // Same name, other bytes: the reviewed redactions may no longer fit it.
    execFileSync('qpdf', ['--rotate=+90:1', EXAMPLE, source]);

    await app.click('button[title="Produce (Ctrl Enter)"]');
    await app.click('[role="dialog"] footer button.primary');
    const alert = await waitFor(
      () => app.execute(`return document.querySelector('[role="dialog"] [role="alert"]')?.textContent ?? ''`),
      { what: 'the refusal' },
    );
    assert.equal(alert, 'Exhibit 4.pdf changed since it was opened. Open it again and check its redactions.');
    assert.match(await app.execute(`return document.querySelector('[role="dialog"]').innerText`), /Produce documents/);
    const root = join(home.documents, 'Quillmarch');
    const folders = existsSync(root) ? readdirSync(root).filter((n) => n.startsWith('Production ')) : [];
    assert.deepEqual(folders, []);
  } finally {
    await app.close();
  }
});
