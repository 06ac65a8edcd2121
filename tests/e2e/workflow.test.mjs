// A new user's whole path through the window: the sample, a scan with a
// search term, marks, numbering, a production, its history, and settings.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

// A build with a usage-count identifier, so the switch can be used; the
// endpoint refuses at once.
const COUNTED = { QUILLMARCH_GA_MEASUREMENT_ID: 'G-TEST', QUILLMARCH_TELEMETRY_ENDPOINT: 'http://127.0.0.1:9/collect' };

test('start screen to produced set and back', async () => {
  const home = freshHome();
  const app = await App.start({ home, env: COUNTED });
  const text = (css) => app.execute(`return document.querySelector(arguments[0])?.innerText ?? ''`, [css]);
  const checked = (css) => app.execute(`return [...document.querySelectorAll(arguments[0])].map((c) => c.checked)`, [css]);
  try {
    assert.match(await text('.welcome'), /Prepare a document production/);
    assert.match(await text('.welcome'), /Bates numbering/); // no history yet: the three tiles

    // The sample opens and is scanned, with a search term first.
    await app.execute(`[...document.querySelectorAll('.welcome button')].find((b) => b.textContent.includes('Try it on a sample')).click(); return null;`);
    await waitFor(() => app.execute(`return !!document.querySelector('.summary')`), { what: 'the scan', timeout: 30000 });
    const kinds = await app.execute(`return [...document.querySelectorAll('.group')].map((g) => g.dataset.kind)`);
    for (const kind of ['ssn', 'email', 'phone', 'card', 'account', 'dob', 'address']) {
      assert.ok(kinds.includes(kind), `${kind} in ${kinds}`);
    }
    await app.click('#terms');
    await app.keys('H', 'a', 'r', 't', 'w', 'e', 'l', 'l');
    await app.click('.actions button.primary');
    await waitFor(async () => (await app.execute(`return document.querySelector('.group')?.dataset.kind`)) === 'term', {
      what: 'search terms first',
    });

    // A group switched off, then back in one undo.
    const ssn = '.group[data-kind="ssn"] ul input[type="checkbox"]';
    assert.ok((await checked(ssn)).every(Boolean));
    await app.click('.group[data-kind="ssn"] .group-head input');
    assert.ok((await checked(ssn)).every((c) => !c));
    await app.execute(`document.activeElement.blur(); return null;`);
    await app.keys('\uE009', 'z');
    assert.ok((await checked(ssn)).every(Boolean));

    // A box of our own.
    await app.drag('figure.page[data-page="0"] .surface', [40, 600], [300, 640]);

    // Numbering: prefix DOC, start 1, digits 6.
    await app.click('[role="tab"]:nth-child(2)');
    await app.execute(`
      const set = (label, value) => {
        const input = [...document.querySelectorAll('fieldset label')].find((l) => l.textContent.trim().startsWith(label)).querySelector('input');
        input.value = value;
        input.dispatchEvent(new Event('input', { bubbles: true }));
      };
      set('Prefix', 'DOC'); set('Start at', '1'); set('Digits', '6');
      return null;`);
    assert.equal(await text('.side .preview'), 'DOC000001 – DOC000002');

    // Produce.
    await app.click('button[title="Produce (Ctrl Enter)"]');
    assert.match(await text('[role="dialog"]'), /DOC000001 – DOC000002/);
    await app.click('[role="dialog"] button.primary');
    await waitFor(async () => (await text('[role="dialog"]')).includes('Production ready'), {
      what: 'the production',
      timeout: 30000,
    });
    const root = join(home.documents, 'Quillmarch');
    const [folder] = readdirSync(root).filter((n) => n.startsWith('Production '));
    const files = readdirSync(join(root, folder)).sort();
    assert.deepEqual(files, ['DOC000001-DOC000002.pdf', 'Production log.csv', 'Redaction log.csv', 'Verification log.csv']);
    // The done view lists every file the folder holds.
    assert.deepEqual(
      await app.execute(`return [...document.querySelectorAll('[role="dialog"] .report .name')].map((n) => n.textContent.trim())`),
      files,
    );
    const produced = join(root, folder, 'DOC000001-DOC000002.pdf');
    const pdfText = execFileSync('pdftotext', [produced, '-'], { encoding: 'utf8' });
    assert.ok(!pdfText.includes('123-45-6789'), pdfText);
    await app.click('[role="dialog"] footer button.primary');

    // History, then forgetting it.
    await app.click('button[title="Past productions and where they are saved (H)"]');
    assert.match(await text('[role="dialog"]'), /DOC000001 – DOC000002/);
    await app.click('[role="dialog"] button.danger');
    await waitFor(async () => (await text('[role="dialog"]')).includes('Nothing produced yet'), { what: 'forgetting' });
    assert.ok(existsSync(produced)); // files on disk stay
    await app.click('[role="dialog"] button[aria-label="Close"]');

    // Usage counts off in settings; the start screen says so too.
    await app.click('button[aria-label="Settings"]');
    await app.click('[role="dialog"] .toggle');
    await app.click('[role="dialog"] button[aria-label="Close"]');
    // The row's buttons show on hover; the last document, asked about for
    // its redactions, leaves the start screen.
    await app.execute(`document.querySelector('button[aria-label="Remove from production"]').click(); return null;`);
    await app.execute(
      `[...document.querySelectorAll('[role="dialog"] footer button')].find((b) => b.textContent.trim() === 'Remove').click(); return null;`,
    );
    await waitFor(async () => (await text('.welcome')).includes('Usage counts are off.'), { what: 'the start screen' });
  } finally {
    await app.close();
  }
});
