// The Redact tab offers the kinds added for IP addresses and licence or
// passport numbers, and a scan of a page with an international phone
// number and an ISO date shows both, each in its own group.
import assert from 'node:assert/strict';
import { after, before, describe, test } from './time_limits.mjs';
import { startWithPdf, toggleKind, waitFor } from './harness.mjs';
import { linesPdf } from './pdf_files.mjs';

describe('detection kinds', () => {
  let app;
  before(async () => {
    ({ app } = await startWithPdf(
      'letter.pdf',
      linesPdf(['Our London office answers on +44 20 7946 0958.', 'The agreement was signed on 2021-05-21 in Leeds.']),
    ));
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
    await toggleKind(app, 'All dates');
    // Names of people are looked for by a kind of their own, tested
    // elsewhere; the city on this page would be one of its hits.
    await toggleKind(app, 'Names of people');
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

describe('numbers as scans misread them', () => {
  let app;
  before(async () => {
    ({ app } = await startWithPdf('scanned form.pdf', linesPdf(['SSN 256-O8-8733 on file.', 'Hello lOl World, BOSS 12.'])));
  });
  after(async () => {
    await app?.close();
  });

  test('the hit row says what the number was read as, and the words give nothing', async () => {
    await toggleKind(app, 'Names of people');
    await app.click('.actions button.primary');
    await waitFor(() => app.execute(`return !!document.querySelector('.summary')`), { what: 'the scan', timeout: 30000 });
    const groups = await app.execute(`return Object.fromEntries([...document.querySelectorAll('.group')].map((g) =>
      [g.dataset.kind, [...g.querySelectorAll('.hit-row')].map((r) => [r.querySelector('.text').textContent,
        r.querySelector('.read-as')?.textContent ?? '', r.querySelector('.conf').textContent])]))`);
    assert.deepEqual(groups, { ssn: [['256-O8-8733', 'read as 256-08-8733', 'Medium']] });
  });
});
