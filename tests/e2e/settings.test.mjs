// The settings dialog: the theme is applied and kept across restarts, and
// the usage-count switch reaches the state file.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

// A build with a usage-count identifier, so the switch can be used; the
// endpoint refuses at once.
const COUNTED = { QUILLMARCH_GA_MEASUREMENT_ID: 'G-TEST', QUILLMARCH_TELEMETRY_ENDPOINT: 'http://127.0.0.1:9/collect' };

test('theme and usage counts are chosen in settings and kept', async () => {
  const home = freshHome();
  const app = await App.start({ home, env: COUNTED });
  try {
    await app.click('button[aria-label="Settings"]');
    const version = await app.execute(`return document.querySelector('[role="dialog"] .version').textContent`);
    assert.equal(version, 'Quillmarch 0.1.0');
    // Said whichever layers this kernel offers the engines.
    const sandbox = await app.execute(`return document.querySelector('[role="dialog"] [data-testid="sandbox"]')?.textContent ?? ''`);
    assert.match(sandbox, /^Documents are read (in a sandbox\.|in a partial sandbox: )/);
    await app.execute(`[...document.querySelectorAll('[role="radio"]')].find((b) => b.textContent === 'Dark').click(); return null;`);
    assert.equal(await app.execute(`return document.documentElement.className`), 'dark');
    await app.click('[role="dialog"] .toggle');
    const state = () => JSON.parse(readFileSync(join(home.config, 'Quillmarch', 'state.json'), 'utf8'));
    await waitFor(() => state().telemetry === false, { what: 'the setting saved' });
  } finally {
    await app.close();
  }
  const again = await App.start({ home, env: COUNTED });
  try {
    assert.equal(await again.execute(`return document.documentElement.className`), 'dark');
  } finally {
    await again.close();
  }
});
