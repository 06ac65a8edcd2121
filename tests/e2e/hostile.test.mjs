// The window against bodies a page bug or a hostile page could post: it
// answers with an error and keeps working.
import assert from 'node:assert/strict';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor } from './harness.mjs';

test('a 100,000-deep body to track is refused and the window still opens a document', async () => {
  const app = await App.start({ home: freshHome() });
  try {
    const answer = await app.executeAsync(
      `const done = arguments[0];
       const depth = 100000;
       const body = '['.repeat(depth) + ']'.repeat(depth);
       fetch('ipc://localhost/track', { method: 'POST', body })
         .then(async (r) => done({ status: r.status, body: await r.text(), size: body.length }))
         .catch((e) => done({ status: 0, body: String(e), size: body.length }));`,
    );
    assert.equal(answer.size, 200000);
    assert.notEqual(answer.status, 200);
    assert.equal(JSON.parse(answer.body).message, 'The arguments are not valid JSON: nesting deeper than 64 levels');

    // The same window, still alive, opens a document and shows its first page.
    await app.execute(
      `[...document.querySelectorAll('.welcome button')].find((b) => b.textContent.includes('Try it on a sample')).click();
       return null;`,
    );
    await waitFor(() => app.execute(`return !!document.querySelector('figure.page[data-page="0"] img')`), {
      what: 'the first page of the sample document',
      timeout: 30000,
    });
  } finally {
    await app.close();
  }
});
