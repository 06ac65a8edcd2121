// Failures reach the user as the backend's own words: a locked PDF in the
// error bar, which stays until dismissed, and a bad search pattern, whose
// message clears itself.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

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
    // A refused file's message stays until the user dismisses it, by the
    // bar's own record: it sets no time to clear.
    const record = () =>
      app.execute(
        `const bar = document.querySelector('.toast');
         return { shownAt: Number(bar.dataset.shownAt), clearsAt: Number(bar.dataset.clearsAt) };`,
      );
    assert.equal((await record()).clearsAt, 0);
    await app.click('.toast button[aria-label="Dismiss"]');
    await waitFor(async () => (await toast()) === '', { what: 'the bar dismissed' });

    await app.click('#terms');
    await app.keys('r', 'e', ':', '[', 'a', 'b', 'c');
    await app.click('.actions button.primary');
    const message = await waitFor(toast, { what: 'the pattern error' });
    assert.ok(message.startsWith('Search pattern "re:[abc" is not valid: '), message);
    // How long it stays, by the bar's own record and the page's clock, not by
    // a clock around WebDriver's round trips.
    const { shownAt, clearsAt } = await record();
    assert.ok(clearsAt - shownAt > 6000 && clearsAt - shownAt < 9000, `set to stay ${clearsAt - shownAt} ms`);
    const watching = await app.execute(
      `const bar = document.querySelector('.toast');
       if (!bar) return false;
       window.__barGone = null;
       new MutationObserver((_, observer) => {
         if (bar.isConnected) return;
         window.__barGone = Date.now();
         observer.disconnect();
       }).observe(document.body, { childList: true, subtree: true });
       return true;`,
    );
    assert.ok(watching, 'the bar cleared before it could be watched');
    const gone = await waitFor(() => app.execute('return window.__barGone'), { what: 'the bar to clear', timeout: 20000 });
    // The page's clock counts whole milliseconds, its timers finer ones.
    assert.ok(gone >= clearsAt - 1, `cleared ${clearsAt - gone} ms before its time`);
    assert.ok(gone - shownAt < 9000, `stayed ${gone - shownAt} ms`);
    assert.equal(await toast(), '');
  } finally {
    await app.close();
  }
});
