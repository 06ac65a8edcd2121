// A string boxed on one page and printed again on another: the Produce
// dialog lists the place and lets the user box it too or produce anyway.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';
import { rawPdf } from './pdf_files.mjs';

// Two letter pages, the same number on both.
function twicePdf() {
  const page = (text) => `BT /F1 12 Tf 72 700 Td (${text}) Tj ET`;
  const contents = [page('SSN 123-45-6789'), page('Again 123-45-6789 here')];
  return rawPdf([
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>',
    ...contents.map((c) => `<< /Length ${c.length} >>\nstream\n${c}\nendstream`),
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
  ]);
}

const REFUSED = '123-45-6789 is redacted on page 1 of twice.pdf but not on page 2';

for (const choice of ['Redact them too', 'Produce anyway']) {
  test(`a repeat of a redacted number is listed, and "${choice}" produces`, async () => {
    const home = freshHome();
    const file = join(home.tmp, 'twice.pdf');
    writeFileSync(file, twicePdf(), 'latin1');
    const app = await App.start({ home, args: [file] });
    const dialogText = () => app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);
    try {
      await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 2`), {
        what: 'the pages',
      });
      // A box over the number on page 1, from the page's own size: the line's
      // baseline is 700 points up a 792-point page, the number from 100 to 170 points.
      const [width, height] = await app.execute(
        `const r = document.querySelector('figure.page[data-page="0"] .surface').getBoundingClientRect(); return [r.width, r.height];`,
      );
      const at = (x, y) => [(x / 612) * width, (y / 792) * height];
      await app.drag('figure.page[data-page="0"] .surface', at(95, 76), at(180, 98));

      await app.click('button[title="Produce (Ctrl Enter)"]');
      assert.match(await dialogText(), /Redactions\s*1/);
      await app.click('[role="dialog"] footer button.primary');
      const listed = await waitFor(
        () => app.execute(`return document.querySelector('[role="dialog"] .repeats')?.innerText ?? ''`),
        { what: 'the list of repeats', timeout: 30000 },
      );
      assert.match(listed, new RegExp(REFUSED));
      const root = join(home.documents, 'Quillmarch');
      const folders = () => {
        try {
          return readdirSync(root).filter((n) => n.startsWith('Production '));
        } catch {
          return [];
        }
      };
      assert.deepEqual(folders(), [], 'no folder before the choice');

      await app.execute(
        `[...document.querySelectorAll('[role="dialog"] .repeats button')].find((b) => b.textContent.trim() === arguments[0]).click(); return null;`,
        [choice],
      );
      await waitFor(async () => (await dialogText()).includes('Production ready'), {
        what: 'the production',
        timeout: 30000,
      });
      const [folder] = folders();
      const [pdf] = readdirSync(join(root, folder)).filter((n) => n.endsWith('.pdf'));
      const pageText = (n) =>
        execFileSync('pdftotext', ['-f', String(n), '-l', String(n), join(root, folder, pdf), '-'], {
          encoding: 'utf8',
        });
      assert.ok(!pageText(1).includes('123-45-6789'), pageText(1));
      assert.equal(pageText(2).includes('123-45-6789'), choice === 'Produce anyway', pageText(2));
      const log = readFileSync(join(root, folder, 'Redaction log.csv'), 'utf8');
      assert.equal(log.trim().split('\n').length, choice === 'Redact them too' ? 3 : 2, log);
    } finally {
      await app.close();
    }
  });
}
