// A day's review in the real window: files given to the closed program join
// the review in progress instead of replacing it, a new review keeps the
// replaced one among the recent reviews, a file removed with its marks comes
// back with Ctrl+Z, and the hits are walked and decided from the keyboard.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';
import { linesPdf } from './pdf_files.mjs';

const CTRL = '\uE009';
const SHIFT = '\uE008';
const SHOTS = process.env.QUILLMARCH_E2E_SHOTS; // a folder for screenshots, when given

const reviewFile = (home) => join(home.config, 'Quillmarch', 'review.json');
const recentFolder = (home) => join(home.config, 'Quillmarch', 'Recent reviews');

function savedReview(home) {
  try {
    return JSON.parse(readFileSync(reviewFile(home), 'utf8')).review;
  } catch {
    return null; // not yet written, or being replaced
  }
}

const savedNames = (home) => savedReview(home)?.documents.map((d) => d.path.split('/').pop()) ?? [];
const listed = (app) => app.execute(`return [...document.querySelectorAll('.files .name')].map((n) => n.textContent)`);

function writePdf(home, name, lines) {
  const path = join(home.tmp, name);
  writeFileSync(path, linesPdf(lines), 'latin1');
  return path;
}

const clickText = (app, css, text) =>
  app.execute(
    `const b = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
     if (!b) throw new Error('no ' + arguments[1]); b.click(); return null;`,
    [css, text],
  );

async function shot(app, name) {
  if (SHOTS) await app.screenshot(join(SHOTS, `${name}.png`));
}

async function scanShown(app) {
  await clickText(app, '.actions button', 'Find in this file');
  await waitFor(() => app.execute(`return document.querySelectorAll('.hit-row').length > 0`), {
    what: 'the hits',
    timeout: 30000,
  });
}

describe('a review never replaced silently', () => {
  test('files given to the closed program join the saved review; a new review instead keeps it among the recent ones', async () => {
    const home = freshHome();
    const a = writePdf(home, 'a.pdf', ['Payroll for Ana Lopez', 'SSN 401-23-4567']);
    const b = writePdf(home, 'b.pdf', ['Letter to rob@firm.org']);
    const c = writePdf(home, 'c.pdf', ['Exhibit C']);

    const first = await App.start({ home, args: [a, b] });
    try {
      await waitFor(async () => (await listed(first)).length === 2, { what: 'two files' });
      await first.drag('figure.page[data-page="0"] .surface', [40, 300], [300, 340]);
      await waitFor(() => savedReview(home)?.documents[0]?.marks.length === 1, { what: 'the review saved with its box' });
      await first.execute(`document.activeElement?.blur(); return null;`);
      await first.keys(CTRL, '=');
      await waitFor(async () => (await first.text('button[title="Fit width"]')) === '110%', { what: 'zoomed in' });
    } finally {
      await first.close();
    }

    const second = await App.start({ home, args: [c] });
    try {
      await waitFor(async () => (await listed(second)).length === 3, { what: 'the third file joining the review' });
      assert.deepEqual(await listed(second), ['a.pdf', 'b.pdf', 'c.pdf']);
      assert.equal(await second.text('button[title="Fit width"]'), '110%', 'the zoom is kept');
      assert.equal(await second.execute(`return document.querySelector('.files li.current .name').textContent`), 'c.pdf');
      const note = await second.text('.toast.note .message');
      assert.match(note, /^1 file added to your review in progress \(2 files · 2 pages · 1 redaction · saved /);
      await waitFor(() => savedNames(home).length === 3, { what: 'the joined review saved' });
      assert.equal(savedReview(home).documents[0].marks.length, 1, 'the box is kept');
      await shot(second, 'joined');

      await clickText(second, '.toast.note button', 'Start a new review instead');
      await waitFor(async () => JSON.stringify(await listed(second)) === '["c.pdf"]', { what: 'a review of c.pdf alone' });
      await waitFor(() => JSON.stringify(savedNames(home)) === '["c.pdf"]', { what: 'the new review saved' });
      const copies = readdirSync(recentFolder(home));
      assert.equal(copies.length, 1, copies.join(', '));
      const kept = JSON.parse(readFileSync(join(recentFolder(home), copies[0]), 'utf8')).review;
      // Kept as it was before c.pdf joined it.
      assert.deepEqual(kept.documents.map((d) => d.path.split('/').pop()), ['a.pdf', 'b.pdf']);
      assert.equal(kept.documents[0].marks.length, 1);

      // The new review's only file removed, the start screen offers the earlier one back.
      await second.execute(`document.querySelector('.files button[aria-label="Remove from production"]').click(); return null;`);
      await waitFor(() => second.execute(`return !!document.querySelector('.reviews li')`), { what: 'the recent reviews' });
      await shot(second, 'recent');
      const offered = await second.execute(`return ['.names', '.summary'].map((c) => document.querySelector('.reviews li ' + c).textContent)`);
      assert.equal(offered[0], 'a.pdf, b.pdf');
      assert.match(offered[1], /^2 files · 2 pages · 1 redaction · saved /);
      await second.click('.reviews li button');
      await waitFor(async () => JSON.stringify(await listed(second)) === '["a.pdf","b.pdf"]', { what: 'the earlier review back' });
      await waitFor(() => savedNames(home).length === 2 && savedReview(home).documents[0].marks.length === 1, {
        what: 'the earlier review in progress again',
      });
    } finally {
      await second.close();
    }
  });
});

describe('a day of review from the keyboard', () => {
  let app;
  let home;
  before(async () => {
    home = freshHome();
    const one = writePdf(home, 'one.pdf', [
      'Employee SSN 401-23-4567',
      'Contractor SSN 518-62-3390',
      'Write to ana@example.com',
      'or to rob@firm.org',
    ]);
    const two = writePdf(home, 'two.pdf', ['Nothing to see']);
    app = await App.start({ home, args: [one, two] });
    await waitFor(async () => (await listed(app)).length === 2, { what: 'two files' });
    await app.execute(`document.querySelectorAll('.files .row')[0].click(); return null;`);
    await scanShown(app);
  });
  after(async () => {
    await app?.close();
  });

  // Each hit row as "text on|off", the selected one marked with ">".
  const rows = () =>
    app.execute(
      `return [...document.querySelectorAll('.hit-row')].map((r) =>
         (r.classList.contains('selected') ? '>' : '') + r.querySelector('.text').textContent + (r.querySelector('input').checked ? ' on' : ' off'))`,
    );
  const blur = () => app.execute(`document.activeElement?.blur(); return null;`);
  async function rowsBecome(expected) {
    let now;
    await waitFor(async () => JSON.stringify((now = await rows())) === JSON.stringify(expected), {
      what: `rows ${expected.join(', ')}`,
    }).catch(() => assert.deepEqual(now, expected));
  }

  test('J, K, A, X, Space, N and Shift+X walk and decide, and the page follows', async () => {
    await blur();
    const start = await rows();
    assert.deepEqual(start, ['401-23-4567 on', '518-62-3390 on', 'ana@example.com on', 'rob@firm.org on']);
    await app.keys('j');
    await app.keys('j');
    await app.keys('x');
    await rowsBecome(['401-23-4567 on', '>518-62-3390 off', 'ana@example.com on', 'rob@firm.org on']);
    await app.keys('k');
    await app.keys(' ');
    await rowsBecome(['>401-23-4567 off', '518-62-3390 off', 'ana@example.com on', 'rob@firm.org on']);
    await app.keys('a');
    await rowsBecome(['>401-23-4567 on', '518-62-3390 off', 'ana@example.com on', 'rob@firm.org on']);
    // The next hit not yet decided on is the first e-mail.
    await app.keys('n');
    await rowsBecome(['401-23-4567 on', '518-62-3390 off', '>ana@example.com on', 'rob@firm.org on']);
    assert.equal(await app.execute(`return !!document.querySelector('figure.page .mark.selected')`), true, 'the page shows it');
    await app.keys(SHIFT, 'x');
    await rowsBecome(['401-23-4567 on', '518-62-3390 off', '>ana@example.com off', 'rob@firm.org off']);
    await app.keys(CTRL, 'z');
    await rowsBecome(['401-23-4567 on', '518-62-3390 off', '>ana@example.com on', 'rob@firm.org on']);
    await shot(app, 'keys');
  });

  test('Ctrl+Z works right after ticking a checkbox, and the arrows walk the list from there', async () => {
    await app.click('.group[data-kind="ssn"] li:first-child input');
    await rowsBecome(['>401-23-4567 off', '518-62-3390 off', 'ana@example.com on', 'rob@firm.org on']);
    assert.equal(await app.execute(`return document.activeElement?.type`), 'checkbox', 'the focus stays on it');
    await app.keys(CTRL, 'z');
    await rowsBecome(['>401-23-4567 on', '518-62-3390 off', 'ana@example.com on', 'rob@firm.org on']);
    await app.keys('\uE015'); // ↓
    await rowsBecome(['401-23-4567 on', '>518-62-3390 off', 'ana@example.com on', 'rob@firm.org on']);
    await app.keys(' ');
    await rowsBecome(['401-23-4567 on', '>518-62-3390 on', 'ana@example.com on', 'rob@firm.org on']);
    await waitFor(
      () => app.execute(`return document.activeElement?.closest('.hit-row') === document.querySelector('.hit-row.selected')`),
      { what: 'the focus walking with the selection' },
    );
  });

  test('the shortcuts dialog lists the review keys', async () => {
    await blur();
    await app.keys('?');
    const listedKeys = await app.text('[role="dialog"] dl');
    for (const key of ['J / K', 'N', 'Space', 'A / X', 'Shift A / Shift X', 'Ctrl Z']) assert.ok(listedKeys.includes(key), key);
    await app.keys('\uE00C'); // Escape
  });

  test('a file with marks is removed only when the user says so, and Ctrl+Z brings it back with them', async () => {
    const removeFirst = () =>
      app.execute(`document.querySelector('.files li button[aria-label="Remove from production"]').click(); return null;`);
    // The row's buttons, shown on hover, cover nothing of the row.
    await app.hover('.files li:first-child .row');
    await waitFor(() => app.execute(`return getComputedStyle(document.querySelector('.files li:first-child .actions')).display === 'flex'`), {
      what: 'the row buttons',
    });
    const [buttons, name, pill] = await app.execute(
      `return ['.actions', '.name', '.pill'].map((c) => document.querySelector('.files li:first-child ' + c).getBoundingClientRect().toJSON())`,
    );
    assert.ok(name.right <= buttons.left && pill.right <= buttons.left, JSON.stringify({ buttons, name, pill }));
    await removeFirst();
    const question = await app.text('[role="dialog"] .question');
    assert.equal(question, 'Remove one.pdf and its 4 redactions?');
    await shot(app, 'remove');
    await clickText(app, '[role="dialog"] button', 'Cancel');
    assert.deepEqual(await listed(app), ['one.pdf', 'two.pdf']);

    await removeFirst();
    await clickText(app, '[role="dialog"] button', 'Remove');
    await waitFor(async () => JSON.stringify(await listed(app)) === '["two.pdf"]', { what: 'one.pdf removed' });
    await blur();
    await app.keys(CTRL, 'z');
    await waitFor(async () => (await listed(app)).length === 2, { what: 'one.pdf back' });
    assert.deepEqual(await listed(app), ['one.pdf', 'two.pdf']);
    assert.equal(await app.text('.files li:first-child .pill'), '4');
    await rowsBecome(['401-23-4567 on', '>518-62-3390 on', 'ana@example.com on', 'rob@firm.org on']);
    await waitFor(() => savedReview(home)?.documents.length === 2, { what: 'the review saved with it' });
  });
});

// Nothing of a review file's folder is left behind in the recent reviews when none was replaced.
test('a first review keeps no copy', async () => {
  const home = freshHome();
  const app = await App.start({ home, args: [writePdf(home, 'solo.pdf', ['Solo'])] });
  try {
    await waitFor(() => savedNames(home).length === 1, { what: 'the review saved' });
    assert.equal(existsSync(recentFolder(home)) && readdirSync(recentFolder(home)).length > 0, false);
    assert.equal(await app.execute(`return !!document.querySelector('.toast.note')`), false, 'no note');
  } finally {
    await app.close();
  }
});
