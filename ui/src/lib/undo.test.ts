import { describe, expect, test } from 'vitest';
import { decideKey, type KeyPress } from './keyboard';
import { fakeBackend, hit, memoryStorage, rect } from './testing/fakes';
import { UNDO_LIMIT } from './undoRedo.svelte';
import { Workspace } from './workspace.svelte';

// One document scanned to two hits (an SSN and an email), then a script of
// steps. Each mark reads as its source (or kind) with "-off" when switched
// off, so a script's outcome is one line.
type Step = 'box' | 'off' | 'label' | 'scan' | 'undo' | 'redo';

async function scripted(steps: Step[]) {
  const ws = new Workspace(fakeBackend({ scan: async () => [hit('ssn', 0.95), hit('email', 0.9)] }), memoryStorage());
  await ws.documents.add(['/a.pdf']);
  for (const step of steps) {
    const first = ws.documents.doc!.marks[0];
    if (step === 'box') ws.marks.add(0, [rect], 'manual');
    else if (step === 'off') ws.marks.update(first.id, { on: false });
    else if (step === 'label') ws.marks.update(first.id, { label: 'HIPAA' });
    else if (step === 'scan') await ws.scanner.scan();
    else ws.undoRedo[step]();
  }
  const marks = ws.documents.doc!.marks.map((m) => `${m.kind ?? m.source}${m.on ? '' : '-off'}`).join(' ');
  return { ws, marks, depths: [ws.undoRedo.undoDepth, ws.undoRedo.redoDepth] };
}

describe('undo and redo', () => {
  test.each<[string, Step[], string, [number, number]]>([
    ['a hit switched off, undone and redone is off again', ['scan', 'off', 'undo', 'redo'], 'ssn-off email', [2, 0]],
    ['redo takes back undos in order, newest first', ['box', 'box', 'box', 'undo', 'undo', 'redo'], 'manual manual', [2, 1]],
    ['a new change after an undo clears what could be redone', ['box', 'box', 'undo', 'box', 'redo'], 'manual manual', [2, 0]],
    ['undo and redo with nothing to take back change nothing', ['undo', 'redo', 'box', 'redo'], 'manual', [1, 0]],
    ['undoing everything then redoing everything ends where it began', ['scan', 'off', 'box', 'undo', 'undo', 'undo', 'redo', 'redo', 'redo'], 'ssn-off email manual', [3, 0]],
    ['undo, redo, undo lands on the state before the last change', ['scan', 'off', 'label', 'undo', 'redo', 'undo'], 'ssn-off email', [2, 1]],
    ['a rescan undone brings the first scan’s switches back', ['scan', 'off', 'scan', 'undo'], 'ssn-off email', [2, 1]],
    ['a redone scan is undone again by the next undo', ['scan', 'undo', 'redo', 'undo'], '', [0, 1]],
  ])('%s', async (_, steps, marks, depths) => {
    const outcome = await scripted(steps);
    expect(outcome.marks).toBe(marks);
    expect(outcome.depths).toEqual(depths);
  });

  test('redo reaches as deep as undo', async () => {
    const { ws } = await scripted([]);
    for (let i = 0; i < UNDO_LIMIT + 5; i++) ws.marks.add(0, [rect], 'manual');
    for (let i = 0; i < UNDO_LIMIT + 5; i++) ws.undoRedo.undo();
    expect(ws.documents.doc!.marks).toHaveLength(5);
    expect(ws.undoRedo.redoDepth).toBe(UNDO_LIMIT);
    for (let i = 0; i < UNDO_LIMIT + 5; i++) ws.undoRedo.redo();
    expect(ws.documents.doc!.marks).toHaveLength(UNDO_LIMIT + 5);
    expect([ws.undoRedo.undoDepth, ws.undoRedo.redoDepth]).toEqual([UNDO_LIMIT, 0]);
  });

  test('steps of a removed document are used up without touching the others', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    ws.marks.add(0, [rect], 'manual');
    ws.documents.current = 1;
    ws.marks.add(0, [rect], 'manual');
    ws.undoRedo.undo();
    ws.documents.current = 0;
    ws.undoRedo.undo();
    ws.documents.remove(1);
    ws.undoRedo.redo(); // a.pdf's box comes back
    ws.undoRedo.redo(); // b.pdf is gone
    expect(ws.documents.list.map((d) => d.marks.length)).toEqual([1]);
    expect([ws.undoRedo.undoDepth, ws.undoRedo.redoDepth]).toEqual([1, 0]);
  });
});

describe('a scan taken back', () => {
  test('says the scan was undone until it is redone or run again', async () => {
    const { ws } = await scripted(['box', 'scan']);
    const doc = ws.documents.doc!;
    const scannedAt = doc.scannedAt;
    ws.undoRedo.undo();
    expect([doc.scanUndone, doc.scannedAt, doc.marks.length]).toEqual([true, undefined, 1]);
    ws.undoRedo.undo(); // the box: still no scan
    expect(doc.scanUndone).toBe(true);
    ws.undoRedo.redo();
    ws.undoRedo.redo();
    expect([doc.scanUndone, doc.scannedAt, doc.marks.length]).toEqual([false, scannedAt, 3]);
    ws.undoRedo.undo();
    await ws.scanner.scan();
    expect(doc.scanUndone).toBe(false);
  });

  test('undoing a change after a scan leaves the scan standing', async () => {
    const { ws } = await scripted(['scan', 'off', 'undo']);
    expect(ws.documents.doc!.scanUndone).toBe(false);
    expect(ws.documents.doc!.scannedAt).toBeTypeOf('number');
  });
});

describe('undo and redo keys', () => {
  const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
    key,
    ctrlKey: true,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    inField: false,
    ...mods,
  });

  test.each<[string, KeyPress, string | null]>([
    ['Ctrl+Z undoes', press('z'), 'undo'],
    ['Ctrl+Shift+Z redoes (the key arrives as a capital)', press('Z', { shiftKey: true }), 'redo'],
    ['Ctrl+Y redoes', press('y'), 'redo'],
    ['Ctrl+Shift+Y redoes', press('Y', { shiftKey: true }), 'redo'],
    ['Cmd+Shift+Z redoes', press('z', { ctrlKey: false, metaKey: true, shiftKey: true }), 'redo'],
    ['Ctrl+Z in a text field is the field’s own', press('z', { inField: true }), null],
    ['Ctrl+Y in a text field is the field’s own', press('y', { inField: true }), null],
    ['Y alone does nothing', press('y', { ctrlKey: false }), null],
  ])('%s', (_, key, action) => {
    expect(decideKey(key, { dialogOpen: false, hasSelection: false }).action).toBe(action);
  });

  test('with a dialog open neither undoes nor redoes', () => {
    expect(decideKey(press('z'), { dialogOpen: true, hasSelection: false }).action).toBeNull();
    expect(decideKey(press('y'), { dialogOpen: true, hasSelection: false }).action).toBeNull();
  });
});
