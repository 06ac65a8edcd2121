// One running copy per session: a launch while the window is open hands its
// files to that window and ends at once; a window a WebDriver session
// starts is never handed over; without a session bus every launch opens a
// window of its own, as before.
import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from './time_limits.mjs';
import { App, freshHome, waitFor, withWindowManager } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;
// A launch that is handed over ends as soon as the window has its files;
// one that opened a window of its own would still be running at this point.
const HANDED_OVER_WITHIN_MS = 10000;

// Copies of the example under these names in the app's temporary folder.
function documents(app, ...names) {
  return names.map((name) => {
    const path = join(app.home.tmp, name);
    copyFileSync(EXAMPLE, path);
    return path;
  });
}

function listedNames(app) {
  return app.execute(`return [...document.querySelectorAll('.files li .name')].map((e) => e.textContent);`);
}

function waitForNames(app, names) {
  return waitFor(
    async () => {
      const listed = await listedNames(app);
      if (JSON.stringify(listed) !== JSON.stringify(names)) throw new Error(`it reads ${JSON.stringify(listed)}`);
      return true;
    },
    { what: `the list to read ${JSON.stringify(names)}` },
  );
}

async function handOver(app, args, options) {
  const launched = await app.launch(args, { timeout: HANDED_OVER_WITHIN_MS, ...options });
  assert.deepEqual(
    { code: launched.code, signal: launched.signal },
    { code: 0, signal: null },
    `the second launch did not end at once: ${launched.stderr}`,
  );
}

describe('a second launch in the same session', () => {
  test('hands its files to the running window, which lists them after its own', async () => {
    const app = await App.start({ args: [EXAMPLE] });
    try {
      await waitForNames(app, ['example.pdf']);
      const [some] = documents(app, 'some.pdf');
      await handOver(app, [some]);
      await waitForNames(app, ['example.pdf', 'some.pdf']);

      // Several at once, one of them named relative to where the launch ran.
      const [, second] = documents(app, 'first.pdf', 'second.pdf');
      await handOver(app, ['first.pdf', second], { cwd: app.home.tmp });
      await waitForNames(app, ['example.pdf', 'some.pdf', 'first.pdf', 'second.pdf']);
    } finally {
      await app.close();
    }
  });

  test('without files brings a minimised window back and leaves its list alone', () =>
    withWindowManager(async () => {
      const app = await App.start({ args: [EXAMPLE] });
      try {
        await waitForNames(app, ['example.pdf']);
        const shown = () => app.execute('return document.visibilityState');
        // Asked again until the manager is up and does it.
        await waitFor(
          async () => {
            await app.command('POST', '/window/minimize', {});
            return (await shown()) === 'hidden';
          },
          { what: 'the window to be minimised' },
        );
        await handOver(app, []);
        await waitFor(async () => (await shown()) === 'visible', { what: 'the window to come back' });
        assert.deepEqual(await listedNames(app), ['example.pdf']);
      } finally {
        await app.close();
      }
    }));

  test('started for automation opens a window of its own beside the running one', async () => {
    const first = await App.start({ args: [EXAMPLE] });
    try {
      const [own] = documents(first, 'own.pdf');
      const second = await App.start({ args: [own], home: first.home, bus: first });
      try {
        await waitForNames(second, ['own.pdf']);
        await waitForNames(first, ['example.pdf']);
        // Launches still go to the copy that holds the session's name.
        const [later] = documents(first, 'later.pdf');
        await handOver(first, [later]);
        await waitForNames(first, ['example.pdf', 'later.pdf']);
        assert.deepEqual(await listedNames(second), ['own.pdf']);
      } finally {
        await second.close();
      }
    } finally {
      await first.close();
    }
  });
});

describe('without a session bus', () => {
  for (const bus of ['none', 'lost']) {
    test(`(${bus}) each launch opens its own window`, async () => {
      const home = freshHome();
      const first = await App.start({ args: [EXAMPLE], home, bus });
      try {
        const [other] = documents(first, 'other.pdf');
        const second = await App.start({ args: [other], home, bus });
        try {
          await waitForNames(first, ['example.pdf']);
          await waitForNames(second, ['other.pdf']);
        } finally {
          await second.close();
        }
      } finally {
        await first.close();
      }
    });
  }
});
