// The Redact tab offers the kinds added for IP addresses and licence or
// passport numbers, and a scan of a page with an international phone
// number and an ISO date shows both, each in its own group.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

// One letter page of Helvetica lines.
function linesPdf(lines) {
  const content = lines.map((line, i) => `BT /F1 12 Tf 72 ${700 - 24 * i} Td (${line}) Tj ET`).join('\n');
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

describe('detection kinds', () => {
  let app;
  before(async () => {
    const home = freshHome();
    const file = join(home.tmp, 'letter.pdf');
    writeFileSync(
      file,
      linesPdf(['Our London office answers on +44 20 7946 0958.', 'The agreement was signed on 2021-05-21 in Leeds.']),
      'latin1',
    );
    app = await App.start({ home, args: [file] });
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 1`), {
      what: 'the page',
    });
  });
  after(async () => {
    await app?.close();
  });

  const kindBoxes = () =>
    app.execute(`return [...document.querySelectorAll('.kinds label')].map((l) => [l.textContent.trim(), l.querySelector('input').checked])`);

  test('the new kinds are offered with their names, after street addresses', async () => {
    const boxes = await kindBoxes();
    const names = boxes.map(([name]) => name);
    const at = (name) => names.indexOf(name);
    assert.ok(at('IP addresses') > at('Street addresses'), names.join(', '));
    assert.ok(at('License and passport numbers') > at('IP addresses'), names.join(', '));
    assert.ok(at('Covered-up text') > at('License and passport numbers'), names.join(', '));
    assert.equal(at('SSNs and ITINs'), 0, names.join(', '));
  });

  test('a scan shows the international phone number and the ISO date', async () => {
    // Dates are off by default: switch them on first.
    await app.execute(
      `[...document.querySelectorAll('.kinds label')].find((l) => l.textContent.trim() === 'All dates').querySelector('input').click(); return null;`,
    );
    // Names of people are looked for by a kind of their own, tested
    // elsewhere; the city on this page would be one of its hits.
    await app.execute(
      `[...document.querySelectorAll('.kinds label')].find((l) => l.innerText.trim() === 'Names of people').querySelector('input').click(); return null;`,
    );
    await app.click('.actions button.primary');
    await waitFor(() => app.execute(`return !!document.querySelector('.summary')`), { what: 'the scan', timeout: 30000 });
    const groups = await app.execute(`return Object.fromEntries([...document.querySelectorAll('.group')].map((g) =>
      [g.dataset.kind, [g.querySelector('.group-head').innerText, [...g.querySelectorAll('.hit-row input[type="checkbox"]')].map((c) => c.getAttribute('aria-label'))]]))`);
    assert.deepEqual(Object.keys(groups).sort(), ['date', 'phone'], JSON.stringify(groups));
    assert.match(groups.phone[0], /Phone numbers/);
    assert.deepEqual(groups.phone[1], ['Redact +44 20 7946 0958']);
    assert.match(groups.date[0], /All dates/);
    assert.deepEqual(groups.date[1], ['Redact 2021-05-21']);
  });
});
