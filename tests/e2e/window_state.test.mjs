// The window opens at the size it had when it was last closed, and at a
// sane size when what was kept is absurd or damaged.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from './time_limits.mjs';
import { App, freshHome, waitFor, withWindowManager } from './harness.mjs';

// The virtual display the tests run on (see tests/CMakeLists.txt).
const SCREEN = { width: 1400, height: 1000 };
const DEFAULT = { width: 1280, height: 820 };
const MINIMUM = { width: 800, height: 600 };

function stateFile(home) {
  return join(home.config, 'Quillmarch', 'window-state.ini');
}

async function size(app) {
  const { width, height } = await app.command('GET', '/window/rect');
  return { width, height };
}

test('the size a window was closed at is the size the next one opens at', async () => {
  const home = freshHome();
  const first = await App.start({ home });
  const chosen = { width: 1010, height: 690 };
  try {
    // Closed right after the resize, before a pause could keep the size.
    await first.command('POST', '/window/rect', chosen);
    await first.command('DELETE', '/window');
    await waitFor(() => first.processes().length === 0, { what: 'the app to end' });
  } finally {
    await first.close();
  }
  assert.match(readFileSync(stateFile(home), 'utf8'), /width=1010\nheight=690\nmaximized=false/);

  const second = await App.start({ home });
  try {
    assert.deepEqual(await size(second), chosen);
  } finally {
    await second.close();
  }
});

test('a new size is kept a moment after resizing, while the window is still open', async () => {
  const home = freshHome();
  const app = await App.start({ home });
  try {
    await app.command('POST', '/window/rect', { width: 900, height: 650 });
    await waitFor(() => /width=900\nheight=650\n/.test(readFileSync(stateFile(home), 'utf8')), {
      what: 'the new size in the state file',
    });
  } finally {
    await app.close();
  }
});

// Maximising is the window manager's work.
test('a window closed maximised opens maximised, keeping the size it had before', () =>
  withWindowManager(async () => {
    const home = freshHome();
    const first = await App.start({ home });
    try {
      const before = { width: 1000, height: 700 };
      await first.command('POST', '/window/rect', before);
      await waitFor(async () => JSON.stringify(await size(first)) === JSON.stringify(before), {
        what: 'the window to take the size',
      });
      // Asked again until the manager is up and does it.
      await waitFor(
        async () => {
          await first.command('POST', '/window/maximize', {});
          return (await size(first)).width === SCREEN.width;
        },
        { what: 'the window to be maximised' },
      );
      await first.command('DELETE', '/window');
      await waitFor(() => first.processes().length === 0, { what: 'the app to end' });
    } finally {
      await first.close();
    }
    assert.match(readFileSync(stateFile(home), 'utf8'), /width=1000\nheight=700\nmaximized=true/);

    const second = await App.start({ home });
    try {
      await waitFor(async () => (await size(second)).width === SCREEN.width, { what: 'a maximised window' });
    } finally {
      await second.close();
    }
  }));

const kept = [
  ['absurdly large', '[Window]\nwidth=99999\nheight=88888\nmaximized=false\n', SCREEN],
  ['below the minimum', '[Window]\nwidth=3\nheight=0\nmaximized=false\n', MINIMUM],
  ['damaged', '[Window]\nwidth=\u0000\u00ff\nheight', DEFAULT],
];

for (const [what, text, expected] of kept) {
  test(`a kept size that is ${what} opens a window that fits`, async () => {
    const home = freshHome();
    mkdirSync(join(home.config, 'Quillmarch'), { recursive: true });
    writeFileSync(stateFile(home), text, 'latin1');
    const app = await App.start({ home });
    try {
      // A loaded machine may size the window late: it is given the time to.
      const last = await waitFor(
        async () => {
          const now = await size(app);
          return JSON.stringify(now) === JSON.stringify(expected) ? now : false;
        },
        { what: `a window of ${JSON.stringify(expected)}`, timeout: 10000 },
      ).catch(() => size(app));
      assert.deepEqual(last, expected);
    } finally {
      await app.close();
    }
  });
}
