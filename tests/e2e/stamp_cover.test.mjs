// Stamps clear of the page in the real window: a form whose footer lies
// where the Bates number goes is named in the Bates tab and the Produce
// dialog, the dialog's offer to shrink the pages clears it, and the
// produced page carries both the number and the footer.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { startWithPdf, waitFor } from './harness.mjs';
import { onePagePdf } from './pdf_files.mjs';

// The footer's last words end at the right margin, on the stamp's baseline.
const FORM = onePagePdf(
  ['BT /F1 12 Tf 72 700 Td (Body of the form) Tj ET', 'BT /F1 9 Tf 480 20 Td (Page 1 of 4 ooooooo) Tj ET'].join('\n'),
);

describe('a stamp over the page\'s own content', () => {
  let app;
  let home;
  before(async () => {
    ({ app, home } = await startWithPdf('form.pdf', FORM));
    await app.keys('2');
  });
  after(async () => {
    await app?.close();
  });

  const warnings = (scope) =>
    app.execute(
      `return [...document.querySelectorAll(arguments[0] + ' [data-cover="warning"]')].map((e) => e.innerText)`,
      [scope],
    );

  test('the Bates tab names the page the number covers content on', async () => {
    await waitFor(async () => (await warnings('.side')).some((w) => w.includes('form.pdf p. 1')), {
      what: 'the warning in the Bates tab',
    });
    assert.deepEqual(await warnings('.side'), ['The number covers content on 1 page: form.pdf p. 1']);
  });

  test('the Produce dialog warns too, and shrinking the pages clears it', async () => {
    await app.click('button[title="Produce (Ctrl Enter)"]');
    await waitFor(async () => (await warnings('[role="dialog"]')).length > 0, { what: 'the warning in the dialog' });
    assert.match((await warnings('[role="dialog"]'))[0], /The number covers content on 1 page: form\.pdf p\. 1/);
    await app.execute(
      `[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.includes('Shrink pages')).click(); return null;`,
    );
    await waitFor(async () => (await warnings('[role="dialog"]')).length === 0, { what: 'the warning to clear' });

    await app.click('[role="dialog"] footer button.primary');
    await waitFor(
      () => app.execute(`return document.querySelector('[role="dialog"]')?.innerText.includes('Production ready')`),
      { what: 'the production', timeout: 30000 },
    );
    await app.click('[role="dialog"] footer button.primary');
    const root = join(home.documents, 'Quillmarch');
    const folder = readdirSync(root).filter((n) => n.startsWith('Production ')).sort().at(-1);
    const [pdf] = readdirSync(join(root, folder)).filter((n) => n.endsWith('.pdf'));
    const text = execFileSync('pdftotext', ['-layout', join(root, folder, pdf), '-'], { encoding: 'utf8' });
    const lines = text.split('\n').filter((l) => l.trim() !== '');
    // Shrunk clear of the stamp: the footer is a line of its own above the number.
    const footer = lines.findIndex((l) => l.includes('Page 1 of 4'));
    const number = lines.findIndex((l) => l.includes('DOC000001'));
    assert.ok(footer >= 0 && number > footer, JSON.stringify(lines));
    assert.ok(!lines[number].includes('ooo'), JSON.stringify(lines));
  });
});
