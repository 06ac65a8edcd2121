// Undo and redo in the real window: the keys, the buttons, and a scan taken
// back and found again.
import assert from 'node:assert/strict';
import { after, before, describe, test } from './time_limits.mjs';
import { App, waitFor } from './harness.mjs';

const CTRL = '\uE009';
const SHIFT = '\uE008';
const FIRST_SSN = '.group[data-kind="ssn"] ul input[type="checkbox"]';

describe('undo and redo', () => {
  let app;
  before(async () => {
    app = await App.start();
    await app.execute(
      `[...document.querySelectorAll('.welcome button')].find((b) => b.textContent.includes('Try it on a sample')).click(); return null;`,
    );
    await waitFor(() => app.execute(`return !!document.querySelector('${FIRST_SSN}')`), {
      what: 'the scan of the sample',
      timeout: 30000,
    });
  });
  after(async () => {
    await app?.close();
  });

  const firstOn = () => app.execute(`return document.querySelector('${FIRST_SSN}').checked`);
  const blur = () => app.execute(`document.activeElement?.blur(); return null;`);
  const disabled = (label) => app.execute(`return document.querySelector('button[aria-label^="${label}"]').disabled`);

  test('a hit switched off comes back off after undo then redo, by either redo key', async () => {
    assert.equal(await firstOn(), true);
    await app.click(FIRST_SSN);
    await blur();
    assert.equal(await firstOn(), false);
    assert.equal(await disabled('Redo'), true);

    for (const redoKeys of [[CTRL, SHIFT, 'z'], [CTRL, 'y']]) {
      await app.keys(CTRL, 'z');
      assert.equal(await firstOn(), true, 'undone');
      assert.equal(await disabled('Redo'), false);
      await app.keys(...redoKeys);
      assert.equal(await firstOn(), false, `redone by ${redoKeys.length} keys`);
      assert.equal(await disabled('Redo'), true);
    }
    // The scan's hits are all still there: redo never undoes further.
    assert.ok((await app.execute(`return document.querySelectorAll('.hit-row').length`)) > 3);
  });

  test('the buttons beside each other undo and redo the same steps', async () => {
    await app.click('button[aria-label^="Undo"]');
    assert.equal(await firstOn(), true);
    await app.click('button[aria-label^="Redo"]');
    assert.equal(await firstOn(), false);
  });

  test('a scan undone says so and is found again on request', async () => {
    const text = () => app.execute(`return document.querySelector('.side')?.innerText ?? ''`);
    // Back past the switch and the scan itself.
    await app.keys(CTRL, 'z');
    await app.keys(CTRL, 'z');
    await waitFor(async () => (await text()).includes('The scan was undone.'), { what: 'the undone note' });
    assert.doesNotMatch(await text(), /Nothing found/);
    assert.equal(await app.execute(`return document.querySelectorAll('.hit-row').length`), 0);

    await app.execute(
      `[...document.querySelectorAll('.side button')].find((b) => b.textContent.trim() === 'Find again').click(); return null;`,
    );
    await waitFor(() => app.execute(`return document.querySelectorAll('.hit-row').length > 3`), {
      what: 'the hits found again',
      timeout: 30000,
    });
    assert.doesNotMatch(await text(), /scan was undone/);
  });
});
