// The start screen in the real window: what it says about usage counts.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { App, waitFor } from './harness.mjs';

const privacyLine = (app) =>
  waitFor(
    async () => {
      const line = await app.execute(`return document.querySelector('.welcome .privacy')?.innerText.trim() ?? ''`);
      // Filled once the settings have answered.
      return app.execute(`return document.querySelector('.app').dataset.version !== ''`).then((ready) => ready && line);
    },
    { what: 'the usage-count line' },
  );

const links = (app) => app.execute(`return [...document.querySelectorAll('.welcome .privacy button')].map((b) => b.textContent.trim())`);

describe('usage counts on the start screen', () => {
  test('with no identifier configured, they are said not to be collected, with nothing to turn off', async () => {
    const app = await App.start();
    try {
      assert.equal(await privacyLine(app), 'Usage counts are not collected by this build.');
      assert.deepEqual(await links(app), []);
      await app.click('button[aria-label="Settings"]');
      const toggle = await app.execute(`const t = document.querySelector('[role="dialog"] [role="switch"]'); return [t.disabled, t.checked]`);
      assert.deepEqual(toggle, [true, false]);
      assert.match(await app.text('[role="dialog"]'), /Usage counts are not collected by this build\./);
      assert.doesNotMatch(await app.text('[role="dialog"]'), /Google Analytics/);
    } finally {
      await app.close();
    }
  });

  test('with one configured, the line says where they go and offers to turn them off', async () => {
    // An endpoint nothing listens at: nothing leaves the machine.
    const env = { QUILLMARCH_GA_MEASUREMENT_ID: 'G-TEST', QUILLMARCH_TELEMETRY_ENDPOINT: 'http://127.0.0.1:9/collect' };
    const app = await App.start({ env });
    try {
      assert.match(await privacyLine(app), /via Google Analytics/);
      assert.deepEqual(await links(app), ['Turn off']);
    } finally {
      await app.close();
    }
  });
});
