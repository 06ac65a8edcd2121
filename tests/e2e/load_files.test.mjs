// Load files for review platforms from the window: the switch and why it
// is off without numbering, the files a production writes, and the next
// Bates number the history suggests and the warning before numbers are
// used again.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;
const SWITCH = 'Load files for review platforms (DAT, OPT, text)';
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

describe('load files and the next Bates number', () => {
  let app;
  before(async () => {
    app = await App.start({ home: freshHome(), args: [EXAMPLE] });
    await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 2`), {
      what: 'the pages',
    });
    await app.keys('2'); // the Bates & output tab
  });
  after(async () => {
    await app?.close();
  });

  const text = (css) => app.execute(`return document.querySelector(arguments[0])?.innerText ?? ''`, [css]);
  const dialogText = () => text('[role="dialog"]');
  // The switch captioned `caption` in the side panel: {checked, disabled, title}.
  const toggle = (caption) =>
    app.execute(
      `const label = [...document.querySelectorAll('.side label.toggle')].find((l) => l.textContent.trim() === arguments[0]);
       const input = label.querySelector('input');
       return { checked: input.checked, disabled: input.disabled, title: label.title };`,
      [caption],
    );
  const flip = (caption) =>
    app.execute(
      `[...document.querySelectorAll('.side label.toggle')].find((l) => l.textContent.trim() === arguments[0]).querySelector('input').click(); return null;`,
      [caption],
    );
  const setField = (caption, value) =>
    app.execute(
      `const input = [...document.querySelectorAll('.side label.field')].find((l) => l.textContent.trim().startsWith(arguments[0])).querySelector('input');
       input.value = arguments[1];
       input.dispatchEvent(new Event('input', { bubbles: true }));
       return null;`,
      [caption, value],
    );
  const fieldValue = (caption) =>
    app.execute(
      `return [...document.querySelectorAll('.side label.field')].find((l) => l.textContent.trim().startsWith(arguments[0])).querySelector('input').value`,
      [caption],
    );
  // The side panel's button whose text starts with "Continue from", if any.
  const continueButton = () =>
    app.execute(
      `return [...document.querySelectorAll('.side button')].find((b) => b.textContent.trim().startsWith('Continue from'))?.textContent.trim() ?? null`,
    );

  test('the switch is off, with the reason, while numbering is off', async () => {
    await setField('Prefix', 'DOC');
    await setField('Digits', '6');
    await setField('Start at', '100');
    await flip('Stamp Bates numbers');
    const off = await toggle(SWITCH);
    assert.equal(off.disabled, true);
    assert.equal(off.checked, false);
    assert.match(off.title, /Load files need Bates numbers/);
    assert.match(await text('.side'), /Load files need Bates numbers: turn on Stamp Bates numbers/);

    await flip('Stamp Bates numbers');
    assert.equal((await toggle(SWITCH)).disabled, false);
    await flip(SWITCH);
    assert.equal((await toggle(SWITCH)).checked, true);
    // Off and on again, numbering brings the choice back as it was.
    await flip('Stamp Bates numbers');
    assert.equal((await toggle(SWITCH)).checked, false);
    await flip('Stamp Bates numbers');
    assert.equal((await toggle(SWITCH)).checked, true);
  });

  test('a production writes them and the done list shows them', async () => {
    assert.equal(await continueButton(), null); // nothing produced yet
    await app.click('button[title="Produce (Ctrl Enter)"]');
    assert.doesNotMatch(await dialogText(), /already produced/);
    await app.click('[role="dialog"] footer button.primary');
    const done = await waitFor(async () => {
      const shown = await dialogText();
      return shown.includes('Production ready') && shown;
    }, { what: 'the production', timeout: 60000 });

    const root = join(app.home.documents, 'Quillmarch');
    const [folder] = readdirSync(root).filter((name) => name.startsWith('Production '));
    const produced = join(root, folder);
    assert.deepEqual(readdirSync(join(produced, 'DATA')).sort(), [`${folder}.dat`, `${folder}.opt`]);
    assert.deepEqual(readdirSync(join(produced, 'TEXT')), ['DOC000100.txt']);
    assert.match(done, new RegExp(`${folder}\\.dat`));
    assert.match(done, new RegExp(`${folder}\\.opt`));
    assert.match(done, /TEXT\s+1 text file/);

    const dat = readFileSync(join(produced, 'DATA', `${folder}.dat`), 'utf8');
    const fields = dat.replace(/^\uFEFF/, '').split('\r\n')[1].split('\x14');
    // BEGATTACH and ENDATTACH are empty for a document outside a family.
    assert.deepEqual(fields.slice(0, 5), ['þDOC000100þ', 'þDOC000101þ', 'þþ', 'þþ', 'þ2þ']);
    const opt = readFileSync(join(produced, 'DATA', `${folder}.opt`), 'utf8');
    assert.equal(opt, `DOC000100,${folder},DOC000100-DOC000101.pdf,Y,,,2\r\n`);
    const pages = readFileSync(join(produced, 'TEXT', 'DOC000100.txt'), 'utf8').split('\f');
    assert.equal(pages.length, 2);
    assert.match(pages[1], /landscape second page/);
    await app.click('[role="dialog"] footer button.primary'); // Done
  });

  test('the next number is offered, and taken only with a click', async () => {
    assert.equal(await continueButton(), 'Continue from DOC000102');
    assert.equal(await fieldValue('Start at'), '100');

    // The chosen range reuses both numbers: the dialog says so before it starts.
    await app.click('button[title="Produce (Ctrl Enter)"]');
    const now = new Date();
    const warning = `DOC000100–DOC000101 were already produced on ${now.getDate()} ${MONTHS[now.getMonth()]}`;
    assert.equal(await text('[role="dialog"] .reused p'), warning);
    await app.execute(
      `[...document.querySelectorAll('[role="dialog"] .reused button')].find((b) => b.textContent.includes('Continue from DOC000102')).click(); return null;`,
    );
    assert.doesNotMatch(await dialogText(), /already produced/);
    assert.match(await dialogText(), /DOC000102 – DOC000103/);
    await app.click('[role="dialog"] button[aria-label="Close"]');

    assert.equal(await fieldValue('Start at'), '102');
    assert.equal(await continueButton(), null);
    // One number back, and the one shared number is named.
    await setField('Start at', '101');
    assert.equal(await continueButton(), 'Continue from DOC000102');
    await app.click('button[title="Produce (Ctrl Enter)"]');
    assert.match(await text('[role="dialog"] .reused'), /^DOC000101 was already produced on /);
    await app.click('[role="dialog"] button[aria-label="Close"]');
    // The tab's own offer does the same.
    await app.execute(
      `[...document.querySelectorAll('.side button')].find((b) => b.textContent.trim() === 'Continue from DOC000102').click(); return null;`,
    );
    assert.equal(await fieldValue('Start at'), '102');
    assert.equal(await continueButton(), null);
  });
});
