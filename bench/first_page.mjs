// How soon the window shows the first page of a 117-page document it was
// started with, and what starting the PDF engines costs at launch: the
// engines' start-up time and the CPU time and memory they take before any
// document is opened. Runs the real window under Xvfb through WebDriver.
// Usage: QUILLMARCH_EXE=build/quillmarch xvfb-run -a node bench/first_page.mjs [runs]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { App, EXE, freshHome, sleep, waitFor } from '../tests/e2e/harness.mjs';

const EXAMPLE = new URL('../resources/example.pdf', import.meta.url).pathname;
const runs = Number(process.argv[2] ?? 5);
const TICKS = 100; // clock ticks per second of /proc/<pid>/stat

function manyPages(file, pages) {
  const copies = Array(Math.ceil(pages / 2)).fill(EXAMPLE);
  execFileSync('qpdf', ['--empty', '--pages', ...copies, '--', `${file}.all.pdf`]);
  execFileSync('qpdf', ['--empty', '--pages', `${file}.all.pdf`, `1-${pages}`, '--', file]);
}

// The engine processes among the app's: those started as `… engine`.
function engines(app) {
  return app.processes().filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0')[1] === 'engine';
    } catch {
      return false;
    }
  });
}

function cpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS;
}

function rssMb(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'latin1').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line.split(/\s+/)[1]) / 1024;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const firstPage = [];
for (let run = 0; run < runs; run += 1) {
  const home = freshHome();
  const thesis = join(home.tmp, 'thesis.pdf');
  manyPages(thesis, 117);
  const started = Date.now();
  const app = await App.start({ home, args: [thesis] });
  try {
    await waitFor(() => app.execute(`return !!document.querySelector('figure.page[data-page="0"] img')?.complete`), {
      what: 'the first page',
      timeout: 60000,
      interval: 10,
    });
    firstPage.push(Date.now() - started);
  } finally {
    await app.close();
  }
}
console.log(`first page of 117 pages, from launch: median ${median(firstPage)} ms of ${firstPage.join(', ')}`);

// The engines of a window with no document: what they cost once started.
const app = await App.start({ home: freshHome() });
try {
  const pids = await waitFor(() => {
    const found = engines(app);
    return found.length > 0 && found;
  }, { what: 'the engines', timeout: 20000 });
  await sleep(2000);
  for (const pid of engines(app)) {
    console.log(`engine ${pid}: ${cpuMs(pid)} ms of CPU to start, ${rssMb(pid).toFixed(1)} MB resident`);
  }
  console.log(`${pids.length} engines for ${EXE}`);
} finally {
  await app.close();
}
