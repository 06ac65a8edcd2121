import { describe, expect, test } from 'vitest';
import { removalQuestion } from './fileRemoval';
import { fakeBackend, hit, memoryStorage, rect } from './testing/fakes';
import { Workspace } from './workspace.svelte';

// Two documents, the first with a box and two hits, one of them off.
async function workspace() {
  const ws = new Workspace(fakeBackend({ scan: async () => [hit('ssn', 0.95), hit('email', 0.9)] }), memoryStorage());
  await ws.documents.add(['/a.pdf', '/b.pdf']);
  await ws.scanner.scan();
  ws.marks.add(0, [rect], 'manual');
  ws.marks.update(ws.documents.doc!.marks[1].id, { on: false });
  return ws;
}

const listed = (ws: Workspace) => ws.documents.list.map((d) => `${d.name} ${d.marks.length}`).join(', ');

describe('removing a file', () => {
  test.each<[string, number, number, string | null]>([
    ['none', 0, 0, null],
    ['some switched on', 3, 1, 'Remove a.pdf and its 2 redactions?'],
    ['one switched on', 2, 1, 'Remove a.pdf and its 1 redaction?'],
    ['all switched off', 2, 2, 'Remove a.pdf and its 2 marks?'],
  ])('asks first only when it has marks: %s', (_, count, off, question) => {
    const marks = Array.from({ length: count }, (_, i) => ({ id: i, page: 0, rects: [rect], label: 'x', source: 'auto' as const, on: i >= off }));
    expect(removalQuestion({ name: 'a.pdf', marks })).toBe(question);
  });

  test('is a step: undo puts it back at its place with its marks, redo takes it out again', async () => {
    const ws = await workspace();
    ws.documents.current = 1;
    ws.undoRedo.removeDocument(0);
    expect(listed(ws)).toBe('b.pdf 0');
    ws.undoRedo.undo();
    expect(listed(ws)).toBe('a.pdf 3, b.pdf 0');
    expect(ws.documents.doc?.name).toBe('a.pdf'); // shown where it came back
    expect(ws.documents.doc!.marks.filter((m) => !m.on)).toHaveLength(1);
    ws.undoRedo.redo();
    expect(listed(ws)).toBe('b.pdf 0');
    ws.undoRedo.undo();
    ws.undoRedo.undo(); // then the hit switched off before the removal
    expect(ws.documents.list[0].marks.every((m) => m.on)).toBe(true);
  });

  test('the last file removed comes back too', async () => {
    const ws = await workspace();
    ws.undoRedo.removeDocument(1);
    ws.undoRedo.removeDocument(0);
    expect(listed(ws)).toBe('');
    ws.undoRedo.undo();
    ws.undoRedo.undo();
    expect(listed(ws)).toBe('a.pdf 3, b.pdf 0');
  });

  test('a file added again with nothing on it gives way to the one with the marks', async () => {
    const ws = await workspace();
    ws.undoRedo.removeDocument(0);
    await ws.documents.add(['/a.pdf']);
    expect(listed(ws)).toBe('b.pdf 0, a.pdf 0');
    ws.undoRedo.undo();
    expect(listed(ws)).toBe('a.pdf 3, b.pdf 0');
  });
});
