// The viewer in the real window: page images at the right widths, drawing
// boxes, clicking words, the mark editor, keys, and the Bates preview.
import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, sleep, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;
const FIRST_PAGE = 'figure.page[data-page="0"] .surface';

describe('the viewer', () => {
  let app;
  let second;
  before(async () => {
    const home = freshHome();
    second = join(home.tmp, 'second.pdf');
    copyFileSync(EXAMPLE, second);
    app = await App.start({ home, args: [EXAMPLE, second] });
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 2`), {
      what: 'both page images',
    });
  });
  after(async () => {
    await app?.close();
  });

  const state = () =>
    app.execute(`
      const pages = [...document.querySelectorAll('figure.page')];
      return {
        widths: pages.map((p) => p.querySelector('.surface').getBoundingClientRect().width),
        requested: pages.map((p) => Number(p.dataset.requested)),
        marks: [...document.querySelectorAll('${FIRST_PAGE} .mark')].map((m) => m.dataset.mark),
        tool: document.querySelector('[aria-label="Redaction tool"] [aria-pressed="true"]').textContent.trim(),
        current: document.querySelector('.files li.current .name').textContent,
      };`);

  const pageSize = () =>
    app.execute(`const r = document.querySelector('${FIRST_PAGE}').getBoundingClientRect(); return [r.width, r.height];`);

  test('asks for page images in steps of 400 pixels and never for a smaller one', async () => {
    const ratio = await app.execute('return window.devicePixelRatio');
    const before = await state();
    const step = (w) => Math.min(3200, Math.ceil((w * ratio) / 400) * 400);
    assert.deepEqual(before.requested, before.widths.map(step));

    for (let i = 0; i < 3; i++) await app.click('[aria-label="Zoom in"]');
    const zoomed = await waitFor(async () => {
      const s = await state();
      return s.requested[0] === step(s.widths[0]) && s;
    }, { what: 'the larger request' });
    assert.ok(zoomed.requested[0] > before.requested[0], JSON.stringify(zoomed));

    for (let i = 0; i < 5; i++) await app.click('[aria-label="Zoom out"]');
    await sleep(300);
    const out = await state();
    assert.ok(out.widths[0] < before.widths[0]);
    assert.equal(out.requested[0], zoomed.requested[0]);
    await app.click('[title="Fit width"]');
  });

  test('a box of 3 pixels makes no mark, one of 40 does', async () => {
    await app.click_at(FIRST_PAGE, [300, 400]); // tool is box by default
    await app.drag(FIRST_PAGE, [300, 400], [303, 403]);
    assert.equal((await state()).marks.length, 0);
    await app.drag(FIRST_PAGE, [300, 400], [340, 440]);
    const marks = (await state()).marks;
    assert.equal(marks.length, 1);
  });

  test('Delete removes the selected mark and Ctrl+Z brings it back', async () => {
    const before = (await state()).marks.length;
    assert.ok(await app.execute(`return !!document.querySelector('.mark.selected')`));
    await app.keys('\uE017'); // Delete
    assert.equal((await state()).marks.length, before - 1);
    await app.keys('\uE009', 'z');
    assert.equal((await state()).marks.length, before);
  });

  test('a word click with the word tool marks that word', async () => {
    const words = await app.executeAsync(
      `const [path, done] = arguments;
       fetch('ipc://localhost/page_words', { method: 'POST', body: JSON.stringify({ path, page: 0 }) })
         .then((r) => r.json()).then(done);`,
      [EXAMPLE],
    );
    const jane = words.find((w) => w.t === 'Jane');
    assert.ok(jane, JSON.stringify(words.map((w) => w.t)));
    await app.keys('w');
    assert.equal((await state()).tool, 'Words W');
    const [width, height] = await pageSize();
    const centre = [(jane.r.x + jane.r.w / 2) * width, (jane.r.y + jane.r.h / 2) * height];
    // Entering the page loads its words; then the click finds one. The
    // zooms before moved the view, so the page's top is brought back first.
    await app.execute(`document.querySelector('${FIRST_PAGE}').scrollIntoView({ block: 'start' }); return null;`);
    await app.drag(FIRST_PAGE, [5, 5], [5, 5]);
    await waitFor(() => app.execute(`return Number(document.querySelector('figure.page[data-page="0"]').dataset.words) > 0`), {
      what: 'the words',
    });
    await app.drag(FIRST_PAGE, centre, centre);
    const mark = await waitFor(() =>
      app.execute(`const m = document.querySelector('${FIRST_PAGE} .mark.selected'); return m && m.title;`),
    );
    assert.equal(mark, 'Redacted: Jane');
    const placed = await app.execute(
      `const m = document.querySelector('${FIRST_PAGE} .mark.selected').style;
       return [m.left, m.top, m.width, m.height].map(parseFloat);`,
    );
    const expected = [jane.r.x, jane.r.y, jane.r.w, jane.r.h].map((n) => n * 100);
    placed.forEach((value, i) => assert.ok(Math.abs(value - expected[i]) < 1e-3, `${placed} vs ${expected}`));
    await app.keys('b');
  });

  test('the editor of a mark in the lower right opens above it, right-aligned', async () => {
    await app.execute(`document.querySelector('${FIRST_PAGE}').scrollIntoView({ block: 'end' }); return null;`);
    const [width, height] = await pageSize();
    await app.drag(FIRST_PAGE, [width - 120, height - 60], [width - 30, height - 20]);
    const placement = await waitFor(() =>
      app.execute(`const e = document.querySelector('${FIRST_PAGE} .editor'); return e && e.dataset.placement;`),
    );
    assert.equal(placement, 'above-right');
    const [editor, mark] = await app.execute(`
      const e = document.querySelector('${FIRST_PAGE} .editor').getBoundingClientRect();
      const m = document.querySelector('${FIRST_PAGE} .mark.selected').getBoundingClientRect();
      return [[e.right, e.bottom], [m.right, m.top]];`);
    assert.ok(Math.abs(editor[0] - mark[0]) < 1.5, `${editor} ${mark}`);
    assert.ok(Math.abs(mark[1] - 6 - editor[1]) < 1.5, `${editor} ${mark}`);
  });

  test('the Bates preview sits at the margin in type scaled to the page', async () => {
    const [width] = await pageSize();
    const s = width / 612;
    const [right, bottom, size, text] = await app.execute(`
      const page = document.querySelector('${FIRST_PAGE}').getBoundingClientRect();
      const stamp = document.querySelector('${FIRST_PAGE} [data-stamp="number"]');
      const r = stamp.getBoundingClientRect();
      return [page.right - r.right, page.bottom - r.bottom, parseFloat(stamp.style.fontSize), stamp.textContent.trim()];`);
    assert.equal(text, 'DOC000001');
    assert.ok(Math.abs(right - 18 * s) < 1, `${right} vs ${18 * s}`);
    assert.ok(Math.abs(bottom - 18 * s) < 1, `${bottom} vs ${18 * s}`);
    assert.ok(Math.abs(size - 10 * s) < 0.01, `${size} vs ${10 * s}`);
  });

  test('B typed in a text field types and keeps the tool', async () => {
    await app.keys('w');
    await app.click('#terms');
    await app.keys('b');
    assert.equal(await app.execute(`return document.querySelector('#terms').value`), 'b');
    assert.equal((await state()).tool, 'Words W');
    await app.execute(`document.activeElement.blur(); return null;`);
    await app.keys('b');
    assert.equal((await state()).tool, 'Box B');
  });

  test('"]" on the last document does nothing, "[" goes back', async () => {
    await app.keys(']');
    assert.equal((await state()).current, 'second.pdf');
    await app.keys(']');
    assert.equal((await state()).current, 'second.pdf');
    await app.keys('[');
    assert.equal((await state()).current, 'example.pdf');
  });
});
