// Ending the window: a production running stops at its next page and
// nothing of it is kept, no process of the app is left behind, the user is
// asked before a production is thrown away, and the last change of the
// review is saved even when the window closes within the autosave's delay.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from './time_limits.mjs';
import { closeFromFrame, focusWindow, press, windowsTitled } from './desktop.mjs';
import { App, EXE, freshHome, waitFor, withWindowManager } from './harness.mjs';

const EXAMPLE = new URL('../../resources/example.pdf', import.meta.url).pathname;
const COPIES = 150; // 300 pages, each flattened at 600 dpi: over a minute of work
const ENDED_WITHIN_MS = 8000;
const APP = realpathSync(EXE);

// A long source: the example's two pages over and over.
function longSource(home, copies) {
  const path = join(home.tmp, 'long.pdf');
  execFileSync('qpdf', ['--empty', '--pages', ...Array(copies).fill(EXAMPLE), '--', path]);
  return path;
}

function longJob(source, outDir, copies) {
  const redactions = Array.from({ length: copies * 2 }, (_, page) => ({
    page,
    rects: [{ x: 0.1, y: 0.1, w: 0.5, h: 0.05 }],
    label: 'PII',
  }));
  return {
    docs: [{ path: source, redactions }],
    bates: {
      enabled: true,
      prefix: 'DOC',
      start: 1,
      digits: 6,
      suffix: '',
      position: 'br',
      size: 10,
      margin: 18,
      legend: '',
    },
    out_dir: outDir,
    name_by_bates: false,
    dpi: 600,
  };
}

// Every process started for this user of the app (the window, its engines
// and web processes), known by the configuration folder in its environment;
// the WebDriver server, which the test ends itself, is left out.
function appProcesses(app) {
  const marker = `XDG_CONFIG_HOME=${app.home.config}`;
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === app.driver.pid) continue;
    try {
      const environment = readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (!environment.includes(marker)) continue;
      const state = readFileSync(`/proc/${entry}/stat`, 'latin1').split(') ')[1]?.[0];
      if (state === 'Z') continue; // ended, waiting for its parent to notice
      // A rebuild while the test runs marks the running executable deleted.
      const exe = readlinkSync(`/proc/${entry}/exe`).replace(/ \(deleted\)$/, '');
      found.push({ pid: Number(entry), exe });
    } catch {
      // Gone while looking, or not ours to read.
    }
  }
  return found;
}

async function startLongProduction(app, copies = COPIES) {
  const outDir = join(app.home.root, 'out');
  const job = longJob(longSource(app.home, copies), outDir, copies);
  // The page's event hook counts progress; the call itself is never awaited.
  await app.execute(
    `const job = arguments[0];
     const deliver = window.__quillmarchEvent;
     window.__pagesDone = 0;
     window.__quillmarchEvent = (name, payload) => {
       if (name === 'produce-progress') window.__pagesDone = payload.page;
       return deliver && deliver(name, payload);
     };
     fetch('ipc://localhost/produce', { method: 'POST', body: JSON.stringify({ job }) });
     return true;`,
    [job],
  );
  await waitFor(() => app.execute('return window.__pagesDone >= 2'), {
    what: 'the production to be under way',
    timeout: 30000,
  });
  const [folder] = readdirSync(outDir).filter((name) => name.startsWith('Production '));
  assert.ok(folder, `no production folder in ${outDir}`);
  return join(outDir, folder);
}

const ended = (app) =>
  waitFor(() => appProcesses(app).length === 0, {
    what: `every process to end; left: ${JSON.stringify(appProcesses(app))}`,
    timeout: ENDED_WITHIN_MS,
  });

// A production stopped by closing is cancelled: nothing of it is kept, and
// the history does not list it.
function assertNothingKept(app, folder) {
  assert.ok(!existsSync(folder), `left: ${existsSync(folder) && readdirSync(folder).join(', ')}`);
  const state = JSON.parse(readFileSync(join(app.home.config, 'Quillmarch', 'state.json'), 'utf8'));
  assert.deepEqual(state.history, [], 'an unfinished production is not in the history');
}

const closings = [
  ['the window is closed', (app) => app.command('DELETE', '/window')],
  ['the app is told to end', (app) => process.kill(app.mainProcess(), 'SIGTERM')],
];

const QUESTION = 'Stop the production?';
// The question comes from the window's main loop, which on a loaded machine
// is busy drawing the production's progress: it may take a while to show.
const QUESTION_SHOWS = 45000;

describe('ending during a production', () => {
  for (const [how, close] of closings) {
    test(`when ${how}, nothing is left running and nothing of the production is kept`, async () => {
      const app = await App.start({ home: freshHome(), args: [EXAMPLE] });
      try {
        const folder = await startLongProduction(app);
        const running = appProcesses(app);
        assert.ok(running.some((p) => p.exe === APP), JSON.stringify(running));

        await close(app);
        await ended(app);
        assertNothingKept(app, folder);
      } finally {
        await app.close();
      }
    });
  }

  test('the user closing the window is asked first: Cancel keeps it producing, Stop and Quit ends it', () =>
    withWindowManager(async () => {
      const app = await App.start({ home: freshHome(), args: [EXAMPLE] });
      try {
        const folder = await startLongProduction(app);

        await closeFromFrame('Quillmarch');
        await focusWindow(QUESTION, QUESTION_SHOWS);
        press('Escape');
        await waitFor(() => windowsTitled(QUESTION).length === 0, { what: 'the question answered' });
        const pages = await app.execute('return window.__pagesDone');
        await waitFor(async () => (await app.execute('return window.__pagesDone')) > pages, {
          what: 'the production to go on',
          timeout: 30000,
        });
        assert.equal(windowsTitled('Quillmarch').length, 1, 'the window stays');
        assert.ok(existsSync(folder));

        await closeFromFrame('Quillmarch');
        await focusWindow(QUESTION, QUESTION_SHOWS);
        press('alt+s');
        await ended(app);
        assertNothingKept(app, folder);
      } finally {
        await app.close();
      }
    }));

  test('a production that ends while the question waits is kept, and the window closes as asked', () =>
    withWindowManager(async () => {
      const app = await App.start({ home: freshHome(), args: [EXAMPLE] });
      try {
        const folder = await startLongProduction(app, 10); // seconds of work, not minutes
        await closeFromFrame('Quillmarch');
        await focusWindow(QUESTION, QUESTION_SHOWS);
        await waitFor(() => appProcesses(app).length === 0, { what: 'the app to end by itself', timeout: 60000 });
        assert.ok(readdirSync(folder).includes('Production log.csv'), readdirSync(folder).join(', '));
        const state = JSON.parse(readFileSync(join(app.home.config, 'Quillmarch', 'state.json'), 'utf8'));
        assert.equal(state.history.length, 1);
      } finally {
        await app.close();
      }
    }));

  test('closing an idle window ends the app at once', async () => {
    const app = await App.start({ home: freshHome() });
    try {
      assert.ok(appProcesses(app).length > 0);
      await app.command('DELETE', '/window');
      await waitFor(() => appProcesses(app).length === 0, { what: 'every process to end', timeout: 5000 });
    } finally {
      await app.close();
    }
  });
});

const FIRST_SSN = '.group[data-kind="ssn"] ul input[type="checkbox"]';

function reviewOnDisk(app) {
  try {
    return JSON.parse(readFileSync(join(app.home.config, 'Quillmarch', 'review.json'), 'utf8')).review;
  } catch {
    return null; // not written yet, or being replaced
  }
}

const marksOff = (review) => review.documents.flatMap((d) => d.marks).filter((m) => !m.on).length;

describe('the last change before the window closes', () => {
  const ways = [...closings, ['the user closes it from its frame', () => closeFromFrame('Quillmarch')]];
  for (const [how, close] of ways) {
    test(`is saved when ${how} before the autosave's delay is over`, () =>
      withWindowManager(async () => {
        const app = await App.start({ home: freshHome() });
        try {
          await app.execute(
            `[...document.querySelectorAll('.welcome button')].find((b) => b.textContent.includes('Try it on a sample')).click(); return null;`,
          );
          await waitFor(() => app.execute(`return !!document.querySelector('${FIRST_SSN}')`), {
            what: 'the scan of the sample',
            timeout: 30000,
          });
          await waitFor(() => reviewOnDisk(app)?.documents[0]?.marks.length > 3, { what: 'the scan saved' });
          assert.equal(marksOff(reviewOnDisk(app)), 0);

          await app.click(FIRST_SSN);
          await close(app);
          await ended(app);
          assert.equal(marksOff(reviewOnDisk(app)), 1, 'the hit switched off is saved off');
        } finally {
          await app.close();
        }
      }));
  }
});
