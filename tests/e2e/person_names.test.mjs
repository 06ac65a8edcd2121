// A letter scanned in the window: the Redact tab lists "Names of people"
// with the salutation's and the signature's names, switched on, and leaves
// the letterhead's firm, city and date alone.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const LINES = [
  'HARTWELL & BRANDT LLP',
  '1200 Commerce Street, Dallas, Texas 75201',
  'Monday, March 13, 2023',
  'Dear Ms. Whitaker:',
  'Thank you for meeting with us on Tuesday about the lease.',
  'The body of this letter is set in Times New Roman.',
  'Sincerely,',
  'Jonathan R. Hale',
];

function letterPdf() {
  const content = LINES.map((line, i) => `BT /F1 12 Tf 72 ${720 - 24 * i} Td (${line}) Tj ET`).join('\n');
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
  ];
  let out = '%PDF-1.7\n';
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) out += `${String(at).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return out;
}

describe('names of people', () => {
  let app;
  before(async () => {
    const home = freshHome();
    const file = join(home.tmp, 'letter.pdf');
    writeFileSync(file, letterPdf(), 'latin1');
    app = await App.start({ home, args: [file] });
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 1`), {
      what: 'the page',
    });
  });
  after(async () => {
    await app?.close();
  });

  test('the kind is offered and on by default', async () => {
    const offered = await app.execute(
      `return [...document.querySelectorAll('.kinds label')].map((l) => [l.innerText.trim(), l.querySelector('input').checked])`,
    );
    assert.deepEqual(
      offered.find(([label]) => label === 'Names of people'),
      ['Names of people', true],
    );
  });

  test("a scan lists the salutation's and the signature's names, switched on", async () => {
    await app.click('.actions button.primary');
    const group = '.group[data-kind="name"]';
    const head = await waitFor(() => app.execute(`return document.querySelector(arguments[0])?.innerText ?? ''`, [`${group} .group-head`]), {
      what: 'the names group',
    });
    assert.match(head, /Names of people/);
    const rows = await app.execute(
      `return [...document.querySelectorAll(arguments[0])].map((r) => [r.querySelector('.text').innerText, r.querySelector('input').checked])`,
      [`${group} .hit-row`],
    );
    assert.deepEqual(rows, [
      ['Whitaker', true],
      ['Jonathan R. Hale', true],
    ]);
    assert.ok(await app.execute(`return document.querySelector(arguments[0]).checked`, [`${group} .group-head input`]));
  });
});
