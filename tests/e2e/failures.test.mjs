// Failures reach the user as the backend's own words: a locked PDF in the
// error bar (which clears itself), a bad search pattern likewise.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { App, freshHome, sleep, waitFor } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;

test('a locked PDF and a bad pattern show their messages in the error bar', async () => {
  const home = freshHome();
  const locked = join(home.tmp, 'locked.pdf');
  execFileSync('qpdf', ['--encrypt', 'secret', 'secret', '256', '--', EXAMPLE, locked]);
  const app = await App.start({ home, args: [locked, EXAMPLE] });
  const toast = () => app.execute(`return document.querySelector('.toast')?.innerText.trim() ?? ''`);
  try {
    const shown = await waitFor(toast, { what: 'the error bar' });
    assert.equal(shown, 'locked.pdf: This PDF is password-protected. Remove the password and open it again.');
    // The other file of the batch still opened.
    assert.equal(await app.execute(`return document.querySelector('.viewer .name')?.textContent`), 'example.pdf');
    const appeared = Date.now();
    await waitFor(async () => (await toast()) === '', { what: 'the bar to clear', timeout: 10000 });
    const stayed = Date.now() - appeared;
    assert.ok(stayed > 6000 && stayed < 9000, `stayed ${stayed} ms`);

    await app.click('#terms');
    await app.keys('r', 'e', ':', '[', 'a', 'b', 'c');
    await app.click('.actions button.primary');
    const message = await waitFor(toast, { what: 'the pattern error' });
    assert.ok(message.startsWith('Search pattern "re:[abc" is not valid: '), message);
    await app.click('.toast button[aria-label="Dismiss"]');
    await sleep(100);
    assert.equal(await toast(), '');
  } finally {
    await app.close();
  }
});
