import { describe, expect, test } from 'vitest';
import { PageFrame } from './frame.svelte';
import { runKeyAction, type KeyTarget } from './keyActions';
import type { KeyAction } from './keyboard';
import { fakeBackend, memoryStorage, rect } from './testing/fakes';
import { Workspace } from './workspace.svelte';

// Three documents, one of them shown with a selected box on it, and what
// a key action leaves behind.
async function after(action: KeyAction, shown = 1) {
  const ws = new Workspace(fakeBackend(), memoryStorage());
  const frame = new PageFrame();
  let picked = 0;
  await ws.documents.add(['/a.pdf', '/b.pdf', '/c.pdf']);
  ws.documents.current = shown;
  ws.marks.add(0, [rect], 'manual');
  const target: KeyTarget = { ws, frame, addFiles: async () => void picked++, termsField: () => undefined };
  await runKeyAction(action, target);
  const { documents, view, undoRedo } = ws;
  return {
    marks: documents.list.map((d) => `${d.name} ${d.marks.length}`).join(', '),
    shown: documents.doc?.name,
    selected: view.selected !== null,
    tool: view.tool,
    dialog: frame.dialog,
    tab: frame.tab,
    steps: [undoRedo.undoDepth, undoRedo.redoDepth],
    picked,
  };
}

const before = {
  marks: 'a.pdf 0, b.pdf 1, c.pdf 0',
  shown: 'b.pdf',
  selected: true,
  tool: 'box',
  dialog: 'none',
  tab: 'find',
  steps: [1, 0],
  picked: 0,
};
const onFirst = { marks: 'a.pdf 1, b.pdf 0, c.pdf 0', shown: 'a.pdf' };
const onLast = { marks: 'a.pdf 0, b.pdf 0, c.pdf 1', shown: 'c.pdf' };

describe('what each key action does', () => {
  test.each<[KeyAction, number, Partial<typeof before>]>([
    ['add', 1, { picked: 1 }],
    ['produce', 1, { dialog: 'produce' }],
    ['keys', 1, { dialog: 'keys' }],
    ['history', 1, { dialog: 'history' }],
    ['tab-bates', 1, { tab: 'bates' }],
    ['tab-marks', 1, { tab: 'marks' }],
    ['undo', 1, { marks: 'a.pdf 0, b.pdf 0, c.pdf 0', steps: [0, 1] }],
    ['delete', 1, { marks: 'a.pdf 0, b.pdf 0, c.pdf 0', selected: false, steps: [2, 0] }],
    ['deselect', 1, { selected: false }],
    ['tool-word', 1, { tool: 'word' }],
    // The shown document moves, and stays shown.
    ['move-up', 1, { marks: 'b.pdf 1, a.pdf 0, c.pdf 0' }],
    ['move-up', 0, onFirst],
    ['move-down', 2, onLast],
    ['previous', 1, { shown: 'a.pdf' }],
    ['previous', 0, onFirst],
    ['next', 1, { shown: 'c.pdf' }],
    ['next', 2, onLast],
  ])('%s with document %s shown', async (action, shown, changed) => {
    const start = shown === 0 ? { ...before, ...onFirst } : shown === 2 ? { ...before, ...onLast } : before;
    expect(await after(action, shown)).toEqual({ ...start, ...changed });
  });

  test('zooming goes up and back down in steps, and Produce needs a document', () => {
    const frame = new PageFrame();
    const target: KeyTarget = {
      ws: new Workspace(fakeBackend(), memoryStorage()),
      frame,
      addFiles: async () => {},
      termsField: () => undefined,
    };
    runKeyAction('zoom-in', target);
    const bigger = frame.zoom;
    runKeyAction('zoom-out', target);
    expect([bigger > 1, frame.zoom]).toEqual([true, 1]);
    runKeyAction('produce', target);
    expect(frame.dialog).toBe('none');
  });
});
