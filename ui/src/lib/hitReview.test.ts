import { describe, expect, test } from 'vitest';
import { decideKey, type KeyPress } from './keyboard';
import { runKeyAction, type KeyTarget } from './keyActions';
import type { KeyAction } from './keyboard';
import { PageFrame } from './frame.svelte';
import { fakeBackend, hit, memoryStorage, rect } from './testing/fakes';
import { Workspace } from './workspace.svelte';

const KINDS = ['ssn', 'email', 'phone'];

// One document scanned to five hits, listed by kind: a search term first
// (not an offered kind), then SSNs (pages 0 and 1), then an email and a
// phone; and a box of the user's own.
async function reviewing() {
  const ws = new Workspace(
    fakeBackend({
      scan: async () => [
        hit('phone', 0.9),
        hit('ssn', 0.95, 1),
        hit('email', 0.9),
        hit('ssn', 0.95),
        { page: 1, kind: 'term', text: 'Acme', rects: [rect], conf: 1 },
      ],
    }),
    memoryStorage(),
  );
  await ws.documents.add(['/a.pdf']);
  await ws.scanner.scan();
  ws.marks.add(0, [rect], 'manual');
  const target: KeyTarget = { ws, frame: new PageFrame(), addFiles: async () => {}, termsField: () => undefined, kinds: () => KINDS };
  const keys = (...actions: KeyAction[]) => actions.forEach((a) => runKeyAction(a, target));
  const focused = () => {
    const mark = ws.hits.focused();
    return mark ? `${mark.kind} p${mark.page}` : 'none';
  };
  const states = () =>
    ws.documents.doc!.marks.filter((m) => m.source === 'auto').map((m) => `${m.kind}${m.on ? '' : '-off'}${m.reviewed ? '*' : ''}`).join(' ');
  return { ws, keys, focused, states };
}

describe('walking the hits', () => {
  test.each<[string, KeyAction[], string]>([
    ['the first step goes to the first hit in the list', ['hit-next'], 'term p1'],
    ['steps follow the list: search terms, then kinds in the offered order', ['hit-next', 'hit-next', 'hit-next', 'hit-next'], 'email p0'],
    ['within a group, hits keep the order they were found in', ['hit-next', 'hit-next', 'hit-next'], 'ssn p0'],
    ['a step back from nothing goes to the last hit', ['hit-previous'], 'phone p0'],
    ['stepping stays within the list', ['hit-previous', 'hit-next', 'hit-next'], 'phone p0'],
    ['back from the second is the first', ['hit-next', 'hit-next', 'hit-previous'], 'term p1'],
  ])('%s', async (_, actions, expected) => {
    const { keys, focused } = await reviewing();
    keys(...actions);
    expect(focused()).toBe(expected);
  });

  test('the viewer is asked to show the focused hit’s page', async () => {
    const { ws, keys } = await reviewing();
    keys('hit-next');
    expect(ws.view.reveal?.page).toBe(1);
    keys('hit-next', 'hit-next');
    expect(ws.view.reveal?.page).toBe(0);
  });

  test('a selected box of the user’s own is no hit: the review keys leave it alone', async () => {
    const { ws, keys, states } = await reviewing();
    const before = states();
    keys('hit-reject', 'hit-flip', 'group-reject');
    expect(states()).toBe(before);
    expect(ws.documents.doc!.marks.find((m) => m.source === 'manual')?.on).toBe(true);
  });
});

describe('deciding on hits', () => {
  test.each<[string, KeyAction[], string]>([
    ['X keeps the focused hit visible', ['hit-next', 'hit-reject'], 'phone ssn email ssn term-off*'],
    ['A redacts it again', ['hit-next', 'hit-reject', 'hit-accept'], 'phone ssn email ssn term*'],
    ['Space flips it', ['hit-next', 'hit-next', 'hit-flip'], 'phone ssn-off* email ssn term'],
    ['Space twice flips it back, decided', ['hit-next', 'hit-next', 'hit-flip', 'hit-flip'], 'phone ssn* email ssn term'],
    ['Shift+X keeps the whole group', ['hit-next', 'hit-next', 'group-reject'], 'phone ssn-off* email ssn-off* term'],
    ['Shift+A after it redacts the group again', ['hit-next', 'hit-next', 'group-reject', 'group-accept'], 'phone ssn* email ssn* term'],
  ])('%s', async (_, actions, expected) => {
    const { keys, states } = await reviewing();
    keys(...actions);
    expect(states()).toBe(expected);
  });

  test('N goes to the next hit not decided on, round to the start, and to none once all are', async () => {
    const { keys, focused } = await reviewing();
    keys('hit-next', 'hit-accept', 'hit-next', 'group-accept'); // the term and both SSNs decided
    keys('hit-undecided');
    expect(focused()).toBe('email p0');
    keys('hit-accept', 'hit-next', 'hit-accept', 'hit-undecided');
    expect(focused()).toBe('phone p0'); // every hit decided: stays put
  });

  test('N from the last hit goes round to the first undecided', async () => {
    const { keys, focused } = await reviewing();
    keys('hit-previous', 'hit-accept', 'hit-undecided');
    expect(focused()).toBe('term p1');
  });

  test('each decision is one undo step', async () => {
    const { ws, keys, states } = await reviewing();
    keys('hit-next', 'hit-reject', 'hit-next', 'group-reject');
    ws.undoRedo.undo();
    expect(states()).toBe('phone ssn email ssn term-off*');
    ws.undoRedo.undo();
    expect(states()).toBe('phone ssn email ssn term');
  });
});

describe('review keys', () => {
  const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    inField: false,
    ...mods,
  });
  const scene = { dialogOpen: false, hasSelection: true, hasHit: true };

  test.each<[string, KeyPress, string | null, boolean]>([
    ['J', press('j'), 'hit-next', false],
    ['K', press('k'), 'hit-previous', false],
    ['N', press('n'), 'hit-undecided', false],
    ['A', press('a'), 'hit-accept', false],
    ['X', press('x'), 'hit-reject', false],
    ['Shift+A (arrives as a capital)', press('A', { shiftKey: true }), 'group-accept', false],
    ['Shift+X', press('X', { shiftKey: true }), 'group-reject', false],
    ['↓ in the hit list', press('ArrowDown', { inHitList: true }), 'hit-next', true],
    ['↑ in the hit list', press('ArrowUp', { inHitList: true }), 'hit-previous', true],
    ['↓ elsewhere scrolls as ever', press('ArrowDown'), null, false],
    ['Space flips the focused hit', press(' '), 'hit-flip', true],
    ['Space on a hit row’s checkbox flips the hit, once', press(' ', { onControl: true, inHitList: true }), 'hit-flip', true],
    ['Space on another button presses it', press(' ', { onControl: true }), null, false],
    ['J typed in a text field is a letter', press('j', { inField: true }), null, false],
    ['A in a list of choices picks an entry', press('a', { inChoice: true }), null, false],
    ['Ctrl+A is not A', press('a', { ctrlKey: true }), null, false],
    ['Ctrl+Z on a checkbox (not a text field) undoes', press('z', { ctrlKey: true, onControl: true, inHitList: true }), 'undo', true],
    ['Ctrl+Z in a list of choices undoes', press('z', { ctrlKey: true, inChoice: true }), 'undo', true],
    ['Page Down pages through the document from anywhere', press('PageDown', { onControl: true }), 'page-down', true],
    ['Page Up likewise', press('PageUp'), 'page-up', true],
    ['Page Down in the side panel scrolls the panel', press('PageDown', { inSidePanel: true, inHitList: true }), null, false],
    ['Page Down in a text field is the field’s', press('PageDown', { inField: true }), null, false],
  ])('%s', (_, key, action, preventDefault) => {
    const decision = decideKey(key, scene);
    expect(decision.action).toBe(action);
    expect(decision.preventDefault).toBe(preventDefault);
  });

  test('Space with no hit focused is left to the page', () => {
    expect(decideKey(press(' '), { dialogOpen: false, hasSelection: true, hasHit: false }).action).toBeNull();
  });

  test('with a dialog open the review keys do nothing', () => {
    for (const key of ['j', 'a', 'x', ' ']) expect(decideKey(press(key), { ...scene, dialogOpen: true }).action).toBeNull();
  });
});
