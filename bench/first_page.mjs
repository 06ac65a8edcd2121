// How soon the window shows the first page of a 117-page document it was
// started with; what starting the PDF engines costs at launch (the CPU time
// and memory each takes before any document is opened); and the two calls
// the first page waits for, doc_info and page_image, timed from the page
// once the window is up, which a busy machine disturbs less than a launch. Runs the real window under Xvfb through WebDriver.
// Usage: QUILLMARCH_EXE=build/quillmarch xvfb-run -a node bench/first_page.mjs [runs]
// (QUILLMARCH_EXE may name an earlier build, to compare.)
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
  }, { what: 'the engines', timeout: 5000 }).catch(() => []);
  await sleep(2000);
  for (const pid of engines(app)) {
    console.log(`engine ${pid}: ${cpuMs(pid)} ms of CPU to start, ${rssMb(pid).toFixed(1)} MB resident`);
  }
  console.log(`${pids.length} engines for ${EXE}`);

  // What opening the document costs the page, call by call, once the
  // window is up: the two calls its first page waits for.
  const thesis = join(app.home.tmp, 'thesis.pdf');
  manyPages(thesis, 117);
  const info = [];
  const image = [];
  for (let round = 0; round < 15; round += 1) {
    let at = performance.now();
    await app.ipc('doc_info', { path: thesis });
    info.push(performance.now() - at);
    at = performance.now();
    await app.ipc('page_image', { path: thesis, page: 0, width: 1200 });
    image.push(performance.now() - at);
  }
  const shown = (values) => `median ${median(values).toFixed(1)} ms, min ${Math.min(...values).toFixed(1)} ms`;
  console.log(`doc_info of 117 pages through the page: ${shown(info)}`);
  console.log(`page_image of its first page at 1200 px through the page: ${shown(image)}`);
} finally {
  await app.close();
}
