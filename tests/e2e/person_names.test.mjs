// A letter scanned in the window: the Redact tab lists "Names of people"
// with the salutation's and the signature's names, switched on, and leaves
// the letterhead's firm, city and date alone.
import assert from 'node:assert/strict';
import { after, before, describe, test } from './time_limits.mjs';
import { startWithPdf, waitFor } from './harness.mjs';
import { linesPdf } from './pdf_files.mjs';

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

describe('names of people', () => {
  let app;
  before(async () => {
    ({ app } = await startWithPdf('letter.pdf', linesPdf(LINES, { top: 720 })));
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
