// What a person does outside the page: answering the window's own dialogs
// (file choosers, questions) and closing the window from its frame. Uses
// xdotool on the test display; needs a window manager (withWindowManager),
// which gives the dialogs focus and closes windows on Alt+F4.
import { execFileSync, spawnSync } from 'node:child_process';
import { waitFor } from './harness.mjs';

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

// The shown windows whose title is exactly `title`, as X window ids.
// xdotool fails both when nothing matches and when a window it was looking
// at vanished meanwhile (an X error, common while dialogs come and go); only
// the first means there is none, the second is asked again.
export function windowsTitled(title) {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  for (let attempt = 1; ; attempt += 1) {
    const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', pattern], { encoding: 'utf8' });
    if (found.status === 0) return found.stdout.split('\n').filter(Boolean);
    if (!/X Error/.test(found.stderr ?? '') || attempt === 5) return [];
  }
}

// The titles of every shown window, for saying what was there instead.
function shownTitles() {
  try {
    const ids = xdotool('search', '--onlyvisible', '--name', '.*').split('\n').filter(Boolean);
    return ids.map((id) => {
      try {
        return xdotool('getwindowname', id);
      } catch {
        return '(gone)';
      }
    });
  } catch {
    return [];
  }
}

// Waits for the window titled `title`, brings it to the front and answers its id.
export async function focusWindow(title, timeout = 15000) {
  const [id] = await waitFor(() => windowsTitled(title).length > 0 && windowsTitled(title), {
    what: `a window titled "${title}"`,
    timeout,
  }).catch((error) => {
    throw new Error(`${error.message}; shown: ${JSON.stringify(shownTitles())}`);
  });
  xdotool('windowactivate', '--sync', id);
  return id;
}

// Presses keys in the focused window, each as xdotool names it ('Return',
// 'Escape', 'alt+s').
export function press(...keys) {
  xdotool('key', '--clearmodifiers', ...keys);
}

// Types text into the focused window.
export function type(text) {
  xdotool('type', '--delay', '15', text);
}

// How long a file chooser takes to complete a typed name inline.
const COMPLETION_SETTLES_MS = 500;

// The title of window `id`; null once it is gone.
function windowName(id) {
  try {
    return xdotool('getwindowname', id);
  } catch {
    return null;
  }
}

// The window that has the keyboard, as an X window id; none without one.
function activeWindow() {
  try {
    return xdotool('getactivewindow');
  } catch {
    return null;
  }
}

// Chooses `path` in the file chooser titled `title`: typed into its name
// field when saving, into its location field when opening. Keys sent while a
// chooser just shown is still settling can miss its field on a loaded
// machine; the chooser then stays in front with nothing chosen, and the path
// is given again. Once a window of its own has the keyboard (the chooser's
// question about replacing a file), nothing more is typed.
export async function choosePath(title, path, { saving }) {
  const id = await focusWindow(title);
  for (let attempt = 1; ; attempt += 1) {
    press(saving ? 'ctrl+a' : 'ctrl+l');
    type(path);
    // The chooser may complete a typed name inline with a file beside it
    // ("Acme" to "Acme.quillmarch"), the completion selected after the
    // cursor; given time to, it is taken away again, so what is chosen is
    // what was typed. A loaded machine may show the completion late, after
    // a Delete sent too soon: each try waits longer for it.
    await new Promise((resolve) => setTimeout(resolve, COMPLETION_SETTLES_MS * attempt * attempt));
    press('Delete');
    press('Return');
    // Taken once the chooser is gone, or a titled question of the app's
    // stands in front of it. An untitled one is the chooser's own question
    // about replacing the file its late completion named: it is declined and
    // the path given again. On a loaded machine the app's window may also
    // take the keyboard while the path is typed, and the chooser stays with
    // part of it: it gets the keyboard back and the path again.
    // Seen twice in a row, so a chooser between two frames of its own does
    // not count as gone.
    let seen = 0;
    let completed = false;
    const taken = await waitFor(
      () => {
        const active = activeWindow();
        const shown = windowsTitled(title).includes(id);
        const inFront = active !== null && active !== id && !windowsTitled('Quillmarch').includes(active);
        if (shown && inFront && windowName(active) === '') {
          completed = true;
          return true;
        }
        seen = !shown || inFront ? seen + 1 : 0;
        return seen >= 2;
      },
      { what: 'the chooser to take the path', timeout: 10000 },
    ).then(
      () => !completed,
      () => false,
    );
    if (taken) return;
    if (completed) press('Escape');
    if (attempt === 3) throw new Error(`the chooser "${title}" took no path after ${attempt} tries`);
    xdotool('windowactivate', '--sync', id);
  }
}

// Closes the window titled `title` as its user would, from its frame.
export async function closeFromFrame(title) {
  await focusWindow(title);
  press('alt+F4');
}
