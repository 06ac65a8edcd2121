// Court filing rules in the window: the Redact tab's switch turns the
// proposed box of an SSN into one that leaves its last four digits
// readable, the hit's row shows what stays visible, and the produced page
// carries the last four digits and nothing else of the number.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { startWithPdf, waitFor } from './harness.mjs';
import { linesPdf } from './pdf_files.mjs';

const SWITCH = 'Court filing: keep the last four digits, the birth year and initials';
const SSN_ROW = '.group[data-kind="ssn"] .hit-row';
const LIST_SWITCH = 'Sealed reference list of the redacted values';
const WARNING = 'The reference list holds the full values: file it under seal and keep it out of the production.';

describe('court filing rules', () => {
  let app;
  let home;
  before(async () => {
    ({ app, home } = await startWithPdf('filing.pdf', linesPdf(['Taxpayer SSN: 123-45-6789', 'Filed by counsel'])));
  });
  after(async () => {
    await app?.close();
  });

  // The style width of the SSN mark's boxes in the viewer, in per cent of the page.
  const boxWidths = () =>
    app.execute(
      `const id = document.querySelector(arguments[0])?.dataset.mark;
       return [...document.querySelectorAll('.mark[data-mark="' + id + '"]')].map((b) => parseFloat(b.style.width));`,
      [SSN_ROW],
    );
  const rowText = () => app.execute(`return document.querySelector(arguments[0])?.querySelector('.text')?.innerText ?? ''`, [SSN_ROW]);

  test('the switch changes the proposed box and the row shows what stays visible', async () => {
    await app.click('.actions button.primary');
    await waitFor(async () => (await rowText()) === '123-45-6789', { what: 'the SSN hit', timeout: 30000 });
    const [whole] = await waitFor(async () => {
      const widths = await boxWidths();
      return widths.length > 0 ? widths : null;
    }, { what: 'the SSN box in the viewer' });

    await app.execute(
      `[...document.querySelectorAll('label.toggle')].find((l) => l.textContent.trim() === arguments[0]).querySelector('input').click(); return null;`,
      [SWITCH],
    );
    await waitFor(async () => (await rowText()) === '•••-••-6789', { what: 'the row to show the kept digits' });
    // The last four of eleven characters stay clear of the box.
    const [partial] = await waitFor(async () => {
      const widths = await boxWidths();
      return widths.length === 1 && widths[0] > 0 && widths[0] < whole * 0.8 ? widths : null;
    }, { what: `a box narrower than the whole value's ${whole}%` });
    assert.ok(partial > whole * 0.4, `partial box ${partial}% against the whole ${whole}%`);
  });

  test('the produced page shows the last four digits and none of the others; the sealed list, beside it, the whole number', async () => {
    await app.click('[role="tab"]:nth-child(2)');
    await app.execute(
      `[...document.querySelectorAll('.side label.toggle')].find((l) => l.textContent.trim() === arguments[0]).querySelector('input').click(); return null;`,
      [LIST_SWITCH],
    );
    await app.click('button[title="Produce (Ctrl Enter)"]');
    await app.click('[role="dialog"] button.primary');
    await waitFor(async () => (await app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`)).includes('Production ready'), {
      what: 'the production',
      timeout: 30000,
    });
    const root = join(home.documents, 'Quillmarch');
    const [folder] = readdirSync(root).filter((n) => n.startsWith('Production ') && !n.endsWith(' \u2013 sealed'));
    const [pdf] = readdirSync(join(root, folder)).filter((n) => n.endsWith('.pdf'));
    const text = execFileSync('pdftotext', [join(root, folder, pdf), '-'], { encoding: 'utf8' });
    assert.ok(text.includes('6789'), text);
    assert.ok(!text.includes('123-45') && !text.includes('123'), text);
    assert.ok(text.includes('Filed by counsel'), text);
    const log = readFileSync(join(root, folder, 'Redaction log.csv'), 'utf8');
    assert.match(log, /Redacted \(court rule\),,,6789\n/);
    assert.ok(!log.includes('123-45'), log);

    const dialog = await app.execute(`return document.querySelector('[role="dialog"]')?.innerText ?? ''`);
    assert.ok(dialog.includes(WARNING), dialog);
    assert.ok(!readdirSync(join(root, folder)).some((n) => n.startsWith('Reference list')));
    const list = readFileSync(join(root, `${folder} \u2013 sealed`, 'Reference list.csv'), 'utf8');
    assert.match(list, /^Reference,Bates Number,Page,Kind,Full Value,Kept Visible\nREF-001,[^,]+,1,ssn,123-45-6789,6789\n$/);
  });
});
