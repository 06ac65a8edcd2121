// Reviewing real documents in the real window: a 90-character file name
// with a long Bates prefix and suffix, a 117-page document, marks of every
// kind in one list, hits shown in their sentence, and zooming in place.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, sleep, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;
const LONG_NAME = 'Deposition of Robin Hartwell taken the fourteenth of March with every exhibit attached.pdf';
const BACKSPACE = '\uE003';
const ENTER = '\uE007';
const CTRL = '\uE009';

// A document of `pages` pages, made of the two-page example over and over.
function manyPages(file, pages) {
  const copies = Array(Math.ceil(pages / 2)).fill(EXAMPLE);
  const twice = `${file}.all.pdf`;
  execFileSync('qpdf', ['--empty', '--pages', ...copies, '--', twice]);
  execFileSync('qpdf', ['--empty', '--pages', twice, `1-${pages}`, '--', file]);
}

describe('reviewing at real scale', () => {
  let app;
  before(async () => {
    const home = freshHome();
    const named = join(home.tmp, LONG_NAME);
    copyFileSync(EXAMPLE, named);
    const thesis = join(home.tmp, 'thesis.pdf');
    manyPages(thesis, 117);
    assert.equal(LONG_NAME.length - '.pdf'.length, 86);
    app = await App.start({ home, args: [named, thesis] });
    await waitFor(() => app.execute(`return document.querySelectorAll('.files li').length === 2 && !!document.querySelector('figure.page img')`), {
      what: 'both documents',
    });
  });
  after(async () => {
    await app?.close();
  });

  const rectOf = (css) =>
    app.execute(`const r = document.querySelector(arguments[0])?.getBoundingClientRect(); return r && [r.left, r.top, r.right, r.bottom];`, [css]);
  const inside = (inner, outer, what) =>
    assert.ok(
      inner && inner[0] >= outer[0] - 0.5 && inner[2] <= outer[2] + 0.5 && inner[2] > inner[0],
      `${what} ${JSON.stringify(inner)} outside ${JSON.stringify(outer)}`,
    );
  const indicator = () =>
    app.execute(`
      const label = document.querySelector('.viewer .page-number');
      return [...label.childNodes].map((n) => (n.nodeName === 'INPUT' ? n.value : n.textContent)).join('').replace(/\\s+/g, ' ').trim();`);
  const scrollTop = () => app.execute(`return document.querySelector('.viewer .scroll').scrollTop`);
  const blur = () => app.execute(`document.activeElement?.blur(); return null;`);

  // Replaces the text of the focused field as a user does.
  async function retype(text) {
    await app.keys(CTRL, 'a');
    await app.keys(BACKSPACE);
    for (const key of text) await app.keys(key);
  }

  async function typeInto(css, text) {
    await app.click(css);
    await retype(text);
  }

  test('with a long name, prefix and suffix, every row keeps its buttons, count and range in the sidebar', async () => {
    await app.keys('2');
    for (const [caption, text] of [['Prefix', 'ACME-'], ['Suffix', '-CONFIDENTIAL']]) {
      await app.execute(
        `[...document.querySelectorAll('.side label.field')].find((l) => l.textContent.trim().startsWith(arguments[0])).querySelector('input').focus();
         return null;`,
        [caption],
      );
      await retype(text);
    }
    await blur();
    // A mark gives the first row its count.
    await app.drag('figure.page[data-page="0"] .surface', [60, 300], [300, 340]);

    const sidebar = await rectOf('.sidebar');
    for (const row of [1, 2]) {
      const li = `.files li:nth-child(${row})`;
      await app.hover(`${li} .row`);
      await waitFor(() => app.execute(`return getComputedStyle(document.querySelector(arguments[0])).display !== 'none'`, [`${li} .actions`]), {
        what: 'the row buttons',
      });
      inside(await rectOf(`${li} button[aria-label="Remove from production"]`), sidebar, `row ${row} remove button`);
      inside(await rectOf(`${li} .bates-range`), sidebar, `row ${row} range`);
      for (const end of await app.execute(
        `return [...document.querySelectorAll(arguments[0])].map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })`,
        [`${li} .bates-range .end`],
      )) {
        inside(end, sidebar, `row ${row} range end`);
      }
    }
    inside(await rectOf('.files li:nth-child(1) .pill'), sidebar, 'the count');
    assert.equal(await app.text('.files li:nth-child(1) .pill'), '1');

    const name = await app.execute(`
      const name = document.querySelector('.files li:nth-child(1) .name');
      return { cut: name.scrollWidth > name.clientWidth, tip: name.title, ellipsis: getComputedStyle(name).textOverflow };`);
    assert.deepEqual([name.cut, name.ellipsis], [true, 'ellipsis']);
    assert.ok(name.tip.endsWith(LONG_NAME), name.tip);
    const ranges = await app.execute(`return [...document.querySelectorAll('.files .bates-range')].map((r) => r.textContent)`);
    assert.deepEqual(ranges, [
      'ACME-000001-CONFIDENTIAL – ACME-000002-CONFIDENTIAL',
      'ACME-000003-CONFIDENTIAL – ACME-000119-CONFIDENTIAL',
    ]);

    // "Add PDFs" keeps its label inside its button, inside the sidebar.
    const add = await rectOf('.files footer button');
    inside(add, sidebar, 'Add PDFs');
    const label = await app.execute(`
      const button = document.querySelector('.files footer button');
      const text = [...button.childNodes].find((n) => n.nodeType === 3 && n.textContent.includes('Add PDFs'));
      const range = document.createRange();
      range.selectNodeContents(text);
      const r = range.getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom];`);
    inside(label, add, 'the Add PDFs label');
  });

  test('the page indicator reads Page 1 of 117, follows scrolling, and takes a page number', async () => {
    await app.click('.files li:nth-child(2) .row');
    await waitFor(async () => (await indicator()) === 'Page 1 of 117', { what: 'Page 1 of 117' });

    await app.execute(`
      const scroll = document.querySelector('.viewer .scroll');
      scroll.scrollTop = document.querySelector('figure.page[data-page="29"]').offsetTop - scroll.offsetTop;
      return null;`);
    await waitFor(async () => (await indicator()) === 'Page 30 of 117', { what: 'the indicator to follow' });

    await typeInto('.viewer .page-number input', '50');
    await app.keys(ENTER);
    await waitFor(async () => (await indicator()) === 'Page 50 of 117', { what: 'page 50' });
    const [top, pageTop] = await app.execute(`
      return [document.querySelector('.viewer .scroll').getBoundingClientRect().top,
              document.querySelector('figure.page[data-page="49"]').getBoundingClientRect().top];`);
    assert.ok(Math.abs(pageTop - top) < 2, `page 50 at ${pageTop}, view at ${top}`);

    // Nonsense and numbers past the end are held to the document.
    await typeInto('.viewer .page-number input', '999');
    await app.keys(ENTER);
    await waitFor(async () => (await indicator()) === 'Page 117 of 117', { what: 'the last page' });
    await typeInto('.viewer .page-number input', 'abc');
    await app.keys(ENTER);
    assert.equal(await indicator(), 'Page 117 of 117');
  });

  test('selecting another document starts at its top', async () => {
    assert.ok((await scrollTop()) > 1000);
    await blur();
    await app.keys('[');
    await waitFor(async () => (await app.execute(`return document.querySelector('.viewer .name').textContent`)) === LONG_NAME, {
      what: 'the first document',
    });
    assert.equal(await scrollTop(), 0);
    assert.equal(await indicator(), 'Page 1 of 2');
    await app.keys(']');
    await waitFor(async () => (await indicator()) === 'Page 1 of 117', { what: 'the thesis again' });
    assert.equal(await scrollTop(), 0);
  });

  test('a drawn box appears in the marks list, and clicking it brings it into view', async () => {
    await app.drag('figure.page[data-page="0"] .surface', [100, 200], [300, 260]);
    await app.keys('3');
    const rows = await app.execute(`return [...document.querySelectorAll('.side .mark-row')].map((r) => r.innerText.replace(/\\s+/g, ' ').trim())`);
    assert.deepEqual(rows, ['Redacted p.1 Box']);

    await app.execute(`document.querySelector('.viewer .scroll').scrollTop = 40000; return null;`);
    await waitFor(async () => (await indicator()) !== 'Page 1 of 117', { what: 'the view to move away' });
    await app.click('.side .mark-row button.show');
    await waitFor(async () => (await indicator()) === 'Page 1 of 117', { what: 'the mark in view' });
    assert.ok(await app.execute(`return !!document.querySelector('figure.page[data-page="0"] .mark.selected')`));

    // Switched off from the list, it turns into an outline on the page.
    await app.click('.side .mark-row input[type="checkbox"]');
    assert.ok(await app.execute(`return !document.querySelector('figure.page[data-page="0"] .mark').classList.contains('on')`));
    await blur();
  });

  test('a hit row shows the words around it; a group half on shows a partial state and folds', async () => {
    await app.keys('[');
    await app.keys('1');
    await typeInto('#terms', 'Example');
    await blur();
    await app.click('.actions button.primary');
    await waitFor(() => app.execute(`return !!document.querySelector('.group[data-kind="term"]')`), { what: 'the scan' });

    const context = await waitFor(
      () =>
        app.execute(`
          const rows = [...document.querySelectorAll('.group[data-kind="account"] .hit-row .context[data-context="shown"]')];
          return rows.length > 0 && rows.map((c) => [c.textContent.replace(/\\s+/g, ' '), c.querySelector('em').textContent]);`),
      { what: 'the context of the account number' },
    );
    assert.deepEqual(context, [['Example, jane@example.com Account No: 12345678', '12345678']]);
    const email = await app.execute(
      `return document.querySelector('.group[data-kind="email"] .context[data-context="shown"]')?.textContent.replace(/\\s+/g, ' ') ?? ''`,
    );
    assert.match(email, /Client: Jane Example, jane@example\.com Account No: 12345678$/);

    const head = '.group[data-kind="term"] .group-head input';
    const headState = () => app.execute(`const b = document.querySelector(arguments[0]); return [b.checked, b.indeterminate];`, [head]);
    assert.deepEqual(await headState(), [true, false]);
    await app.click('.group[data-kind="term"] .hit-row input[type="checkbox"]');
    assert.deepEqual(await headState(), [false, true]);
    await app.click(head);
    assert.deepEqual(await headState(), [true, false]);

    await app.click('.group[data-kind="term"] button.fold');
    assert.equal(await app.execute(`return document.querySelectorAll('.group[data-kind="term"] .hit-row').length`), 0);
    await app.click('.group[data-kind="term"] button.fold');
    assert.equal(await app.execute(`return document.querySelectorAll('.group[data-kind="term"] .hit-row').length`), 3);
  });

  test('zooming in keeps the point at the centre of the view in place', async () => {
    const centrePoint = () =>
      app.execute(`
        const view = document.querySelector('.viewer .scroll').getBoundingClientRect();
        const page = document.querySelector('figure.page[data-page="0"] .surface').getBoundingClientRect();
        const x = view.left + view.width / 2, y = view.top + view.height / 2;
        return [(x - page.left) / page.width, (y - page.top) / page.height];`);
    await app.execute(`document.querySelector('.viewer .scroll').scrollTop = 150; return null;`);
    await sleep(100);
    const before = await centrePoint();
    for (let i = 0; i < 20; i++) await app.click('[aria-label="Zoom in"]');
    await waitFor(async () => (await app.text('[title="Fit width"]')) === '300%', { what: '300 %' });
    await sleep(200);
    const after = await centrePoint();
    assert.ok(Math.abs(after[0] - before[0]) < 0.01 && Math.abs(after[1] - before[1]) < 0.01, `${before} → ${after}`);
    await app.click('[title="Fit width"]');
  });

  test('a mark editor opens on the side where it covers no other mark', async () => {
    await app.execute(`document.querySelector('figure.page[data-page="0"]').scrollIntoView({ block: 'start' }); return null;`);
    // A wide mark first, then one just above it: the new mark's editor
    // would cover the wide one below, so it opens above.
    await app.drag('figure.page[data-page="0"] .surface', [60, 452], [420, 480]);
    await app.drag('figure.page[data-page="0"] .surface', [60, 420], [260, 440]);
    const placement = await waitFor(() =>
      app.execute(`return document.querySelector('figure.page[data-page="0"] .editor')?.dataset.placement`),
    );
    assert.equal(placement, 'above-left');
    const covered = await app.execute(`
      const e = document.querySelector('figure.page[data-page="0"] .editor').getBoundingClientRect();
      return [...document.querySelectorAll('figure.page[data-page="0"] .mark:not(.selected)')].filter((m) => {
        const r = m.getBoundingClientRect();
        return r.left < e.right && e.left < r.right && r.top < e.bottom && e.top < r.bottom;
      }).length;`);
    assert.equal(covered, 0);
  });

  test('at 900 px the file list floats 280 px wide with everything inside it', async () => {
    await app.command('POST', '/window/rect', { width: 900, height: 800 });
    await waitFor(() => app.execute(`return innerWidth === 900 && !document.querySelector('.sidebar')`), {
      what: 'the narrow window',
    });
    await app.click('button[aria-label="Toggle file list"]');
    const sidebar = await rectOf('.sidebar');
    assert.equal(Math.round(sidebar[2] - sidebar[0]), 280);
    for (const row of [1, 2]) {
      await app.hover(`.files li:nth-child(${row}) .row`);
      inside(await rectOf(`.files li:nth-child(${row}) button[aria-label="Remove from production"]`), sidebar, `row ${row} remove button`);
      inside(await rectOf(`.files li:nth-child(${row}) .bates-range`), sidebar, `row ${row} range`);
    }
    await app.click('button[aria-label="Close file list"]');
  });
});
