// A scanned document, pictures of pages and no text layer: the Redact tab's
// scan reads it page by page, saying how far it is, and finds the SSN on
// it; the word tool reads the page and a click marks a word.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const FIRST_PAGE = 'figure.page[data-page="0"] .surface';

function pdf(objects) {
  let out = Buffer.from('%PDF-1.7\n', 'latin1');
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    const parts = Array.isArray(body) ? body : [body];
    out = Buffer.concat([
      out,
      Buffer.from(`${i + 1} 0 obj\n`, 'latin1'),
      ...parts.map((p) => (Buffer.isBuffer(p) ? p : Buffer.from(p, 'latin1'))),
      Buffer.from('\nendobj\n', 'latin1'),
    ]);
  });
  let tail = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) tail += `${String(at).padStart(10, '0')} 00000 n \n`;
  tail += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${out.length}\n%%EOF\n`;
  return Buffer.concat([out, Buffer.from(tail, 'latin1')]);
}

// Letter pages of Helvetica 14 text, one array of lines per page.
function textPdf(pages) {
  const kids = pages.map((_, i) => `${3 + 2 * i} 0 R`).join(' ');
  const objects = ['<< /Type /Catalog /Pages 2 0 R >>', `<< /Type /Pages /Kids [${kids}] /Count ${pages.length} >>`];
  const font = 3 + 2 * pages.length;
  for (const lines of pages) {
    const content = lines.map((line, i) => `BT /F1 14 Tf 72 ${700 - 24 * i} Td (${line}) Tj ET`).join('\n');
    objects.push(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents ${objects.length + 2} 0 R /Resources << /Font << /F1 ${font} 0 R >> >> >>`,
      `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    );
  }
  objects.push('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  return pdf(objects);
}

// The pages as a scanner gives them: each a JPEG at 200 dpi, nothing else.
function scannedCopy(source, folder) {
  execFileSync('pdftoppm', ['-r', '200', '-jpeg', source, join(folder, 'scan')]);
  const jpegs = readdirSync(folder)
    .filter((f) => f.startsWith('scan') && f.endsWith('.jpg'))
    .sort()
    .map((f) => readFileSync(join(folder, f)));
  const [w, h] = [1700, 2200]; // 8.5 × 11 inches at 200 dpi
  const kids = jpegs.map((_, i) => `${3 + 3 * i} 0 R`).join(' ');
  const objects = ['<< /Type /Catalog /Pages 2 0 R >>', `<< /Type /Pages /Kids [${kids}] /Count ${jpegs.length} >>`];
  for (const jpeg of jpegs) {
    const n = objects.length + 1;
    const content = `q 612 0 0 792 0 0 cm /Im0 Do Q`;
    objects.push(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents ${n + 1} 0 R /Resources << /XObject << /Im0 ${n + 2} 0 R >> >> >>`,
      `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
      [
        `<< /Type /XObject /Subtype /Image /Width ${w} /Height ${h} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${jpeg.length} >>\nstream\n`,
        jpeg,
        '\nendstream',
      ],
    );
  }
  return pdf(objects);
}

describe('a scanned document', () => {
  let app;
  let scan;
  let cache;
  before(async () => {
    const home = freshHome();
    const text = join(home.tmp, 'letter.pdf');
    writeFileSync(
      text,
      textPdf([
        ['Claim record for Jane Doe, prepared in March.', 'Employee SSN 123-45-6789 was recorded.'],
        ['The board approved the budget without changes.', 'Counsel agreed to extend discovery.'],
        ['Nothing in this letter waives any right.', 'Please return the signed agreement.'],
      ]),
    );
    scan = join(home.tmp, 'Scanned letter.pdf');
    writeFileSync(scan, scannedCopy(text, home.tmp));
    // The file is read anew in this test, not taken from a cache of another run.
    cache = join(home.tmp, 'cache');
    app = await App.start({ home, args: [scan], env: { XDG_CACHE_HOME: cache } });
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length >= 1`), {
      what: 'the first page',
    });
  });
  after(async () => {
    await app?.close();
  });

  const pill = () => app.execute(`return document.querySelector('.viewer .bar .pill')?.textContent.trim() ?? ''`);

  test('the scan reads its pages, saying how far it is, and finds the SSN', async () => {
    assert.equal(await pill(), 'Scanned · draw boxes');
    // The line shows between the first page read and the last, which engines
    // reading side by side may make shorter than one round trip to the page
    // on a loaded machine: the page itself notes the first line it shows.
    await app.execute(`
      window.__readingSeen = null;
      const note = () => {
        const line = document.querySelector('.reading[role="status"]')?.innerText.trim();
        if (line && window.__readingSeen === null) window.__readingSeen = line;
      };
      new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
      return null;`);
    await app.click('.actions button.primary');
    const line = await waitFor(() => app.execute('return window.__readingSeen'), {
      what: 'the reading progress',
      timeout: 60000,
    });
    // Split across engines, the count is of the whole document's pages from the first.
    assert.match(line, /^Reading scanned pages: [1-3] of 3$/);
    const ssn = await waitFor(
      () => app.execute(`return document.querySelector('.group[data-kind="ssn"]')?.innerText ?? null`),
      { what: 'the SSN group', timeout: 60000 },
    );
    assert.match(ssn, /123-45-6789/);
    assert.equal(await app.execute(`return document.querySelector('.reading') === null`), true);
    assert.equal(await pill(), 'Scanned · read by OCR');
  });

  test('a word click with the word tool marks a word of the scan', async () => {
    const words = await app.executeAsync(
      `const [path, done] = arguments;
       fetch('ipc://localhost/page_words', { method: 'POST', body: JSON.stringify({ path, page: 0 }) })
         .then((r) => r.json()).then(done);`,
      [scan],
    );
    // Not a word of the name the scan found, which its mark would cover.
    const word = words.find((w) => w.t === 'record');
    assert.ok(word, JSON.stringify(words.map((w) => w.t)));
    await app.keys('w');
    await app.execute(`document.querySelector('${FIRST_PAGE}').scrollIntoView({ block: 'start' }); return null;`);
    await app.drag(FIRST_PAGE, [5, 5], [5, 5]);
    await waitFor(() => app.execute(`return Number(document.querySelector('figure.page[data-page="0"]').dataset.words) > 0`), {
      what: 'the words',
      timeout: 30000,
    });
    const [width, height] = await app.execute(
      `const r = document.querySelector('${FIRST_PAGE}').getBoundingClientRect(); return [r.width, r.height];`,
    );
    const centre = [(word.r.x + word.r.w / 2) * width, (word.r.y + word.r.h / 2) * height];
    await app.drag(FIRST_PAGE, centre, centre);
    const mark = await waitFor(() =>
      app.execute(`const m = document.querySelector('${FIRST_PAGE} .mark.selected'); return m && m.title;`),
    );
    assert.equal(mark, 'Redacted: record');
  });

  test('the word tool says it is reading a scanned page it has not read yet', async () => {
    // The scan's readings are dropped, so the page is read again, for seconds.
    rmSync(join(cache, 'Quillmarch'), { recursive: true, force: true });
    const words = await app.execute(`
      const figure = document.querySelector('figure.page[data-page="2"]');
      figure.scrollIntoView({ block: 'start' });
      return figure.dataset.words ?? '';`);
    assert.equal(words, '', 'the page had not asked for its words');
    // The notice lasts as long as the reading: an observer sees it come.
    await app.execute(`
      window.__readingNotices = [];
      new MutationObserver(() => {
        const notice = document.querySelector('figure.page[data-page="2"] .reading-page');
        if (notice) window.__readingNotices.push(notice.textContent.trim());
      }).observe(document.body, { childList: true, subtree: true });
      return null;`);
    await app.drag('figure.page[data-page="2"] .surface', [5, 5], [5, 5]);
    await waitFor(() => app.execute(`return Number(document.querySelector('figure.page[data-page="2"]').dataset.words) > 0`), {
      what: 'the words of the page',
      timeout: 30000,
    });
    assert.equal(await app.execute(`return window.__readingNotices[0] ?? null`), 'Reading this page…');
    assert.equal(await app.execute(`return document.querySelector('.reading-page')`), null);
  });

  test('with reading switched off in Settings, the scan reads nothing of the scan', async () => {
    await app.click('button[aria-label="Settings"]');
    const choices = await app.execute(`
      const dialog = document.querySelector('[role="dialog"]');
      const reading = [...dialog.querySelectorAll('label.toggle')].find((l) => l.textContent.includes('Read scanned pages (OCR)'));
      return {
        on: reading.querySelector('[role="switch"]').checked,
        languages: [...dialog.querySelectorAll('.language option')].map((o) => o.value),
      };`);
    assert.equal(choices.on, true);
    assert.ok(choices.languages.includes('eng'), JSON.stringify(choices.languages));
    await app.execute(`
      [...document.querySelectorAll('[role="dialog"] label.toggle')]
        .find((l) => l.textContent.includes('Read scanned pages (OCR)')).querySelector('[role="switch"]').click();
      return null;`);
    await app.keys('\uE00C'); // Escape closes the dialog
    await waitFor(() => app.execute(`return document.querySelector('[role="dialog"]') === null`), { what: 'the dialog closed' });
    await app.click('.actions button.primary');
    const note = await waitFor(
      () => app.execute(`return document.querySelector('.summary') && !document.querySelector('.group[data-kind="ssn"]') ? document.querySelector('p.note')?.textContent ?? '' : null`),
      { what: 'a scan without hits', timeout: 30000 },
    );
    assert.match(note, /reading scanned pages is off in Settings/);
    assert.equal(await pill(), 'Scanned · draw boxes');
  });
});
