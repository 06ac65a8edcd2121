// Drives the real Quillmarch window through WebKitWebDriver with plain
// WebDriver HTTP calls. Each app gets its own configuration, home,
// Documents and temporary folders, so a developer's own state is never touched.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const EXE = process.env.QUILLMARCH_EXE;
if (!EXE) throw new Error('QUILLMARCH_EXE must name the built executable');

// Every process the tests started that has not ended yet, each with the
// promise of its end made when it was started: waiting for an end later
// never misses one that came first.
const running = new Set();

function track(child) {
  running.add(child);
  child.ended = new Promise((resolve) => {
    child.once('exit', (code, signal) => {
      running.delete(child);
      resolve({ code, signal });
    });
    // Never started at all (no such program): there is nothing to wait for.
    child.once('error', (error) => {
      running.delete(child);
      resolve({ code: null, signal: null, error });
    });
  });
  return child;
}

// How long a process asked to end may take before it is killed.
const END_WITHIN_MS = 10_000;

// Ends a started process and waits until it has: asked first, killed when
// it does not end in time, which is said, as a stuck process is worth knowing.
async function end(child) {
  if (!child) return;
  child.kill();
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(() => resolve('late'), END_WITHIN_MS)));
  const answer = await Promise.race([child.ended, late]);
  clearTimeout(timer);
  if (answer !== 'late') return;
  console.error(`${child.spawnfile} (pid ${child.pid}) did not end within ${END_WITHIN_MS} ms of being asked; killed`);
  child.kill('SIGKILL');
  await child.ended;
}

// Whatever a test left running when this file's run ends (a test stopped at
// its time limit never reaches its own clean-up), so no window, engine or
// driver of the tests outlives them. Synchronous, as an exit handler must be.
const apps = new Set();
process.on('exit', () => {
  for (const app of apps) for (const pid of app.processes()) killQuietly(pid);
  for (const child of running) killQuietly(child.pid);
});

function killQuietly(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // Already gone.
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(check, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what}; last: ${last}`);
}

// Whether a window manager runs on the test display: one says so, and which
// of the desktop's properties it keeps, on the root window as it starts.
function managed() {
  try {
    execFileSync('xdotool', ['get_num_desktops'], { stdio: 'ignore' });
    return true;
  } catch {
    return false; // none yet
  }
}

// Runs `body` with a window manager on the test display, for what only a
// manager does (maximising, minimising, raising); ended afterwards. The body
// starts once the manager has taken the display, not merely been started.
export async function withWindowManager(body) {
  const manager = track(spawn('openbox', [], { stdio: ['ignore', 'ignore', 'pipe'] }));
  let said = '';
  manager.stderr.on('data', (chunk) => (said += chunk));
  try {
    await waitFor(() => managed() || !running.has(manager), { what: 'the window manager' });
    if (!running.has(manager)) throw new Error(`openbox ended at once (${JSON.stringify(await manager.ended)}): ${said}`);
    return await body();
  } finally {
    await end(manager);
  }
}

// The app started for a fresh user with one PDF of these bytes, written as
// `name` into the user's temporary folder, once its first page is drawn.
export async function startWithPdf(name, bytes) {
  const home = freshHome();
  const file = join(home.tmp, name);
  writeFileSync(file, bytes, 'latin1');
  const app = await App.start({ home, args: [file] });
  await waitFor(() => app.execute(`return document.querySelectorAll('figure.page img').length === 1`), {
    what: 'the page',
  });
  return { app, home, file };
}

// Clicks the Redact tab's box of the kind shown as `label`, switching it
// on or off.
export async function toggleKind(app, label) {
  await app.execute(
    `[...document.querySelectorAll('.kinds label')].find((l) => l.textContent.trim() === arguments[0]).querySelector('input').click(); return null;`,
    [label],
  );
}

// A fresh set of folders for one user of the app.
export function freshHome() {
  const root = mkdtempSync(join(tmpdir(), 'quillmarch-e2e-'));
  const home = {
    root,
    config: join(root, 'config'),
    home: join(root, 'home'),
    documents: join(root, 'home', 'Documents'),
    tmp: join(root, 'tmp'),
  };
  for (const folder of [home.config, home.documents, home.tmp]) mkdirSync(folder, { recursive: true });
  writeFileSync(join(home.config, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${home.documents}"\n`);
  return home;
}

// A D-Bus session bus of its own for one app, as dbus-run-session gives a
// program: the app is the only copy on it, and a launch made on it reaches
// that app alone. The daemon runs with the test's environment, not the
// app's, so it is never taken for one of the app's processes.
async function privateBus() {
  const daemon = track(
    spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    }),
  );
  const address = await new Promise((resolve, reject) => {
    let printed = '';
    daemon.stdout.on('data', (chunk) => {
      printed += chunk;
      if (printed.includes('\n')) resolve(printed.trim());
    });
    daemon.ended.then(({ code, error }) => reject(error ?? new Error(`dbus-daemon ended with ${code}`)));
  });
  return { daemon, address };
}

// An address no bus answers at, as a session that has lost its bus leaves.
const LOST_BUS = 'unix:path=/nonexistent/quillmarch-e2e-bus';

// The bus an app starts on: {address, daemon}, the daemon when the app owns
// it; no address at all for 'none'.
async function sessionBus(choice) {
  if (choice === 'own') return privateBus();
  if (choice === 'none') return { address: undefined, daemon: null };
  if (choice === 'lost') return { address: LOST_BUS, daemon: null };
  return { address: choice.env.DBUS_SESSION_BUS_ADDRESS, daemon: null };
}

// A WebDriver server on a port free when chosen. Another program can take the
// port before the server binds it (every test file runs beside others), and
// then the server ends at once: it is started again on another port.
async function startDriver(env) {
  for (let attempt = 1; ; attempt += 1) {
    const port = await freePort();
    const driver = track(spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] }));
    driver.base = `http://127.0.0.1:${port}`;
    // What the driver and the app it starts say, whose end tells why a
    // session did not start.
    driver.said = '';
    driver.stderr.on('data', (chunk) => (driver.said = (driver.said + chunk).slice(-4000)));
    const state = await waitFor(
      async () => {
        if (!running.has(driver)) return 'ended';
        return (await fetch(`${driver.base}/status`)).ok && 'answering';
      },
      { what: 'WebKitWebDriver' },
    ).catch(async (error) => {
      await end(driver);
      throw error;
    });
    if (state === 'answering') return driver;
    if (attempt === 3) throw new Error(`WebKitWebDriver ended at once ${attempt} times, the last on port ${port}`);
  }
}

// Every process of one app (the window, its engines and web processes)
// inherits this variable, with a value of that app's own: two apps on the
// same home are still told apart. The program ignores it.
const APP_TAG = 'QUILLMARCH_E2E_APP';
let appsStarted = 0;

// The pids of the running processes with `tag` for APP_TAG in their
// environment, but for those the tests started themselves (the WebDriver
// server that starts the app passes the tag on, so has it too).
function tagged(tag) {
  const marker = `${APP_TAG}=${tag}`;
  const started = new Set([...running].map((child) => child.pid));
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || started.has(Number(entry))) continue;
    try {
      if (!readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(marker)) continue;
      if (readFileSync(`/proc/${entry}/stat`, 'latin1').split(') ')[1]?.[0] === 'Z') continue;
      found.push(Number(entry));
    } catch {
      // Gone while looking, or not ours to read.
    }
  }
  return found;
}

// Kills the processes tagged `tag` and waits until they have gone.
async function endTagged(tag) {
  for (const pid of tagged(tag)) killQuietly(pid);
  await waitFor(() => tagged(tag).length === 0, { what: `the processes tagged ${tag} to end`, timeout: END_WITHIN_MS });
}

// How long a window may take to start and connect to its WebDriver server.
// The server picks the port the window listens at for it, one it found free
// and let go; when anything else takes that port meanwhile (a connection any
// program makes can), the window cannot listen there and the server waits for
// it for ever. A window not connected by then is ended and started again,
// with a server and a port of its own.
const SESSION_WITHIN_MS = 40_000;

export class App {
  constructor(driver, bus, env, base, session, home) {
    this.driver = driver;
    this.bus = bus;
    this.env = env;
    this.base = base;
    this.session = session;
    this.home = home;
  }

  // Starts the app with these extra arguments (PDF paths) for `home`, on a
  // session bus of its own; with `bus: 'none'` on none at all, with 'lost'
  // on an address no bus answers at, and with `bus: otherApp` on that app's.
  // `env` adds to or overrides the app's environment (e.g. a usage-count
  // identifier, which is otherwise empty).
  static async start({ args = [], home = freshHome(), bus: busChoice = 'own', env: extraEnv = {} } = {}) {
    const bus = await sessionBus(busChoice);
    const env = {
      ...process.env,
      XDG_CONFIG_HOME: home.config,
      HOME: home.home,
      TMPDIR: home.tmp,
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      QUILLMARCH_GA_MEASUREMENT_ID: '',
      ...extraEnv,
    };
    if (bus.address === undefined) delete env.DBUS_SESSION_BUS_ADDRESS;
    const capabilities = {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: EXE, args: ['--automation', ...args] } },
      },
    };
    let driver;
    let app;
    try {
      let answer = null;
      for (let attempt = 1; answer === null; attempt += 1) {
        env[APP_TAG] = `${process.pid}-${++appsStarted}`;
        driver = await startDriver(env);
        answer = await call(driver.base, 'POST', '/session', capabilities, SESSION_WITHIN_MS).catch(async (error) => {
          if (!(error instanceof NoAnswer) || attempt === 3) throw error;
          console.error(`${error.message}: the window never connected; started again`);
          await Promise.all([endTagged(env[APP_TAG]), end(driver)]);
          return null;
        });
      }
      app = new App(driver, bus.daemon, env, driver.base, answer.sessionId, home);
      apps.add(app);
      await waitFor(() => app.execute('return document.readyState === "complete" && !!document.querySelector("main")'), {
        what: 'the page',
      });
      return app;
    } catch (error) {
      if (app) await app.close();
      else await Promise.all([endTagged(env[APP_TAG]), end(driver), end(bus.daemon)]);
      if (driver?.said) error.message += `\nthe driver and the app said:\n${driver.said}`;
      throw error;
    }
  }

  // Ends the session, which closes the window and ends the app, then the
  // driver. Waits until every process of the app has ended, so that none
  // outlives the test and the next app on the same home finds its files let
  // go; one still running then is killed, and named.
  async close() {
    await call(this.base, 'DELETE', `/session/${this.session}`).catch(() => null);
    const left = await waitFor(() => this.processes().length === 0, { timeout: END_WITHIN_MS }).then(
      () => [],
      () => this.processes(),
    );
    if (left.length > 0) {
      console.error(`processes ${left.join(', ')} of the app did not end within ${END_WITHIN_MS} ms of closing; killed`);
      for (const pid of left) killQuietly(pid);
    }
    await end(this.driver);
    await end(this.bus);
    apps.delete(this);
  }

  // The pids of this app's processes (the window, its engines and web
  // processes); the WebDriver server and ended processes left out.
  processes() {
    return tagged(this.env[APP_TAG]);
  }

  // The pid of the app's own process: the one the WebDriver server started.
  // Its engines run the same executable, so the executable cannot tell them
  // apart, nor can the order /proc is listed in.
  mainProcess() {
    const main = this.processes().find((pid) => {
      try {
        return Number(readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ')[1]) === this.driver.pid;
      } catch {
        return false; // gone while looking
      }
    });
    if (main === undefined) throw new Error('the app has no process of its own running');
    return main;
  }

  // Runs the program once more as a user would start it, for the same user
  // and on the same session bus, and answers how it ended:
  // {code, signal, stderr, ms}. Killed after `timeout` ms.
  launch(args, { timeout = 20000, cwd = this.home.tmp } = {}) {
    // Another copy, not one of this app's processes.
    const { [APP_TAG]: _, ...env } = this.env;
    return new Promise((resolve, reject) => {
      const started = Date.now();
      const child = track(spawn(EXE, args, { env, cwd, stdio: ['ignore', 'ignore', 'pipe'], timeout }));
      let stderr = '';
      child.stderr.on('data', (chunk) => (stderr += chunk));
      child.once('error', reject);
      child.once('close', (code, signal) => resolve({ code, signal, stderr, ms: Date.now() - started }));
    });
  }

  command(method, path, body) {
    return call(this.base, method, `/session/${this.session}${path}`, body);
  }

  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // Runs an async script: `done` is its last argument.
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  // Sends a command from inside the page as the page does, answering
  // {status, type, body} with the body as text (or its byte count for images).
  ipc(name, args = {}) {
    return this.executeAsync(
      `const [name, args, done] = arguments;
       fetch('ipc://localhost/' + name, { method: 'POST', body: JSON.stringify(args) })
         .then(async (r) => {
           const type = r.headers.get('Content-Type');
           const body = type === 'image/jpeg' ? (await r.arrayBuffer()).byteLength : await r.text();
           done({ status: r.status, type, body });
         })
         .catch((e) => done({ status: 0, type: '', body: String(e) }));`,
      [name, args],
    );
  }

  async find(css) {
    const element = await this.command('POST', '/element', { using: 'css selector', value: css });
    return Object.values(element)[0];
  }

  async click(css) {
    const id = await this.find(css);
    return this.command('POST', `/element/${id}/click`, {});
  }

  async text(css) {
    const id = await this.find(css);
    return this.command('GET', `/element/${id}/text`);
  }

  // Drags with the mouse from one point to another, in CSS pixels relative
  // to the top-left corner of the element `css` finds (which must be in view).
  async drag(css, from, to) {
    const [left, top] = await this.execute(
      `const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left, r.top];`,
      [css],
    );
    const at = ([x, y], duration = 0) => ({
      type: 'pointerMove',
      duration,
      origin: 'viewport',
      x: Math.round(left + x),
      y: Math.round(top + y),
    });
    await this.command('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            at(from),
            { type: 'pointerDown', button: 0 },
            at([(from[0] + to[0]) / 2, (from[1] + to[1]) / 2], 50),
            at(to, 50),
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    await this.command('DELETE', '/actions');
  }

  // Moves the mouse over the middle of the element `css` finds.
  async hover(css) {
    const [x, y] = await this.execute(
      `const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`,
      [css],
    );
    await this.command('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) }],
        },
      ],
    });
    await this.command('DELETE', '/actions');
  }

  click_at(css, point) {
    return this.drag(css, point, point);
  }

  // Types keys into the focused element (or the page). Ctrl combinations
  // as ['\uE009', 'z'].
  async keys(...sequence) {
    const down = [];
    const up = [];
    for (const key of sequence) {
      down.push({ type: 'keyDown', value: key });
      up.unshift({ type: 'keyUp', value: key });
    }
    await this.command('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }],
    });
    await this.command('DELETE', '/actions');
  }

  title() {
    return this.command('GET', '/title');
  }

  url() {
    return this.command('GET', '/url');
  }

  async screenshot(file) {
    const png = await this.command('GET', '/screenshot');
    writeFileSync(file, Buffer.from(png, 'base64'));
  }
}

// Longer than any command takes: WebDriver gives a script 30 s, and starting
// a session waits for the window to come up. A server that answers nothing
// fails the command by name instead of leaving it waiting for ever.
const ANSWER_WITHIN_MS = 90_000;

class NoAnswer extends Error {}

async function call(base, method, path, body, within = ANSWER_WITHIN_MS) {
  const response = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(within),
  }).catch((error) => {
    if (error.name !== 'TimeoutError') throw error;
    throw new NoAnswer(`${method} ${path}: no answer within ${within} ms`);
  });
  const answer = await response.json();
  if (!response.ok || (answer.value && answer.value.error)) {
    throw new Error(`${method} ${path}: ${JSON.stringify(answer.value ?? answer)}`);
  }
  return answer.value;
}
