// A filled application form: the SSN typed into one of its fields is a hit
// of the Redact tab, the surname in another is a word the word tool marks,
// and the production burns both while the page's own text stays.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { startWithPdf, toggleKind, waitFor } from './harness.mjs';
import { rawPdf } from './pdf_files.mjs';

const FIRST_PAGE = 'figure.page[data-page="0"] .surface';

// One page: the heading in the page's own text, and two text fields whose
// appearances draw their values, as a form filler saves them.
function filledFormPdf() {
  const content = 'BT /F1 14 Tf 72 700 Td (Benefits application) Tj ET\n';
  const field = (value) => `/Tx BMC q BT /Helv 12 Tf 0 g 2 6 Td (${value}) Tj ET Q EMC`;
  const stream = (dict, data) => `<< ${dict} /Length ${data.length} >>\nstream\n${data}\nendstream`;
  const appearance = (value) =>
    stream('/Type /XObject /Subtype /Form /BBox [0 0 228 24] /Resources << /Font << /Helv 5 0 R >> >>', field(value));
  const widget = (name, value, rect, ap) =>
    `<< /Type /Annot /Subtype /Widget /FT /Tx /T (${name}) /V (${value}) /DA (/Helv 12 Tf 0 g) /F 4 /Rect ${rect} /P 3 0 R /AP << /N ${ap} 0 R >> >>`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 8 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R 8 0 R] >>',
    stream('', content),
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
    widget('ssn', 'SSN 123-45-6789', '[72 600 300 624]', 7),
    appearance('SSN 123-45-6789'),
    widget('surname', 'Lopez', '[72 540 300 564]', 9),
    appearance('Lopez'),
  ];
  return rawPdf(objects);
}

describe('a filled form', () => {
  let app;
  let home;
  let file;
  before(async () => {
    ({ app, home, file } = await startWithPdf('application.pdf', filledFormPdf()));
  });
  after(async () => {
    await app?.close();
  });

  const dialogText = () => app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);

  test('the scan finds the SSN typed into a field', async () => {
    // Names of people are looked for by a kind of their own, tested
    // elsewhere; this page's surname would be one of its hits.
    await toggleKind(app, 'Names of people');
    await app.click('.actions button.primary');
    const head = await waitFor(
      () => app.execute(`return document.querySelector('.group[data-kind="ssn"] .group-head')?.innerText ?? ''`),
      { what: 'the SSN group' },
    );
    assert.match(head, /\b1\b/);
    assert.ok(await app.execute(`return document.querySelector('.group[data-kind="ssn"] .group-head input').checked`));
  });

  test('a click on a field value with the word tool marks it', async () => {
    const words = await app.executeAsync(
      `const [path, done] = arguments;
       fetch('ipc://localhost/page_words', { method: 'POST', body: JSON.stringify({ path, page: 0 }) })
         .then((r) => r.json()).then(done);`,
      [file],
    );
    const surname = words.find((w) => w.t === 'Lopez');
    assert.ok(surname, JSON.stringify(words.map((w) => w.t)));
    await app.keys('w');
    const [width, height] = await app.execute(
      `const r = document.querySelector('${FIRST_PAGE}').getBoundingClientRect(); return [r.width, r.height];`,
    );
    const centre = [(surname.r.x + surname.r.w / 2) * width, (surname.r.y + surname.r.h / 2) * height];
    await app.execute(`document.querySelector('${FIRST_PAGE}').scrollIntoView({ block: 'start' }); return null;`);
    await app.drag(FIRST_PAGE, [5, 5], [5, 5]);
    await waitFor(() => app.execute(`return Number(document.querySelector('figure.page[data-page="0"]').dataset.words) > 0`), {
      what: 'the words',
    });
    await app.drag(FIRST_PAGE, centre, centre);
    const mark = await waitFor(() =>
      app.execute(`const m = document.querySelector('${FIRST_PAGE} .mark.selected'); return m && m.title;`),
    );
    assert.equal(mark, 'Redacted: Lopez');
    await app.keys('b');
  });

  test('the production burns both and keeps the page text', async () => {
    await app.click('button[title="Produce (Ctrl Enter)"]');
    await app.click('[role="dialog"] button.primary');
    const done = await waitFor(async () => {
      const text = await dialogText();
      return text.includes('Production ready') && text;
    }, { what: 'the production', timeout: 30000 });
    assert.match(done, /Verified/);

    const root = join(home.documents, 'Quillmarch');
    const [folder] = readdirSync(root).filter((name) => name.startsWith('Production '));
    const made = join(root, folder);
    const [pdf] = readdirSync(made).filter((name) => name.endsWith('.pdf'));
    const text = execFileSync('pdftotext', [join(made, pdf), '-'], { encoding: 'utf8' });
    assert.doesNotMatch(text, /123-45-6789|Lopez/);
    assert.match(text, /Benefits application/);
  });
});
