// The Bates numbering fields in the real window: what a field keeps, what
// the preview shows, and that the produced PDF carries exactly that label.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;
const BACKSPACE = '\uE003';
const TAB = '\uE004';
const CTRL = '\uE009';

describe('numbering fields, preview and stamp', () => {
  let app;
  before(async () => {
    app = await App.start({ home: freshHome(), args: [EXAMPLE] });
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 2`), {
      what: 'the pages',
    });
    await app.keys('2');
  });
  after(async () => {
    await app?.close();
  });

  // Types into the field captioned `caption` as a user does: select all,
  // then the keys (none empties it), then Tab to leave it.
  async function type(caption, text) {
    await app.execute(
      `const label = [...document.querySelectorAll('.side label.field')].find((l) => l.textContent.trim().startsWith(arguments[0]));
       const input = label.querySelector('input');
       input.focus();
       input.select();
       return null;`,
      [caption],
    );
    await app.keys(CTRL, 'a');
    await app.keys(BACKSPACE);
    for (const key of text) await app.keys(key);
  }

  const fieldValue = (caption) =>
    app.execute(
      `return [...document.querySelectorAll('.side label.field')].find((l) => l.textContent.trim().startsWith(arguments[0])).querySelector('input').value`,
      [caption],
    );

  const shown = () =>
    app.execute(`return {
      range: document.querySelector('.side .preview').textContent,
      stamp: document.querySelector('figure.page[data-page="0"] [data-stamp="number"]').textContent.trim(),
      file: document.querySelector('.files li .detail').textContent.trim(),
    }`);

  async function produceFirstPageText() {
    await app.click('button[title="Produce (Ctrl Enter)"]');
    await app.click('[role="dialog"] footer button.primary');
    await waitFor(
      () => app.execute(`return document.querySelector('[role="dialog"]')?.innerText.includes('Production ready')`),
      { what: 'the production', timeout: 30000 },
    );
    await app.click('[role="dialog"] footer button.primary');
    const root = join(app.home.documents, 'Quillmarch');
    const folder = readdirSync(root).filter((n) => n.startsWith('Production ')).sort().at(-1);
    const [pdf] = readdirSync(join(root, folder)).filter((n) => n.endsWith('.pdf'));
    const text = execFileSync('pdftotext', ['-f', '1', '-l', '1', join(root, folder, pdf), '-'], { encoding: 'utf8' });
    return { text, pdf };
  }

  // Each row: the keys typed per field, what each field then holds, and the
  // label of page one, which the preview, the file list and the stamp share.
  const rows = [
    ['an emptied Digits field takes 6', { 'Start at': '3', Digits: '' }, { Digits: '6' }, 'DOC000003'],
    ['a negative start becomes 0', { 'Start at': '-5' }, { 'Start at': '0' }, 'DOC000000'],
    ['Digits 20 is held to 12 as it is typed', { 'Start at': '1', Digits: '20' }, { Digits: '12' }, 'DOC000000000001'],
    ['prefix, suffix and a fractional start', { Prefix: 'ACME-', Suffix: '-C', 'Start at': '7.9', Digits: '4' }, { 'Start at': '7' }, 'ACME-0007-C'],
  ];

  for (const [name, typed, held, label] of rows) {
    test(name, async () => {
      for (const [caption, text] of Object.entries(typed)) {
        await type(caption, text);
        await app.keys(TAB);
      }
      for (const [caption, value] of Object.entries(held)) assert.equal(await fieldValue(caption), value, caption);
      const view = await shown();
      assert.equal(view.stamp, label);
      assert.ok(view.range.startsWith(`${label} – `), view.range);
      assert.ok(view.file.startsWith(`${label} – `), view.file);

      const { text, pdf } = await produceFirstPageText();
      const words = text.split(/\s+/);
      assert.ok(words.includes(label), `${label} not stamped in ${pdf}: ${JSON.stringify(text)}`);
      assert.ok(pdf.startsWith(label), pdf);
    });
  }

  test('Digits 20 never shows 20 even before the field is left', async () => {
    await type('Digits', '20');
    assert.equal(await fieldValue('Digits'), '12');
    assert.equal((await shown()).stamp.length, 'ACME-'.length + 12 + '-C'.length);
    await app.keys(TAB);
  });
});
