import { describe, expect, test } from 'vitest';
import { fakeBackend, memoryStorage, rect } from './testing/fakes';
import { UNDO_LIMIT } from './undoRedo.svelte';
import { Workspace } from './workspace.svelte';

describe('marks and undo', () => {
  test('the 201st entry drops the oldest; an empty stack does nothing', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    for (let i = 0; i <= UNDO_LIMIT; i++) ws.marks.add(0, [rect], 'manual');
    expect(ws.undoRedo.undoStack).toHaveLength(UNDO_LIMIT);
    for (let i = 0; i < UNDO_LIMIT; i++) ws.undoRedo.undo();
    // The state before the very first mark is gone; one mark remains.
    expect(ws.documents.doc!.marks).toHaveLength(1);
    ws.undoRedo.undo();
    expect(ws.documents.doc!.marks).toHaveLength(1);
  });

  test('boxing repeats adds marks in each document they are in, each undoable, past pages left out', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    const pages = ws.documents.list[1].pages.length;
    const added = ws.marks.addRepeats(ws.documents.list, [
      { doc: 1, page: 0, rects: [rect], text: '123-45-6789' },
      { doc: 1, page: pages, rects: [rect], text: 'gone' },
      { doc: 0, page: 0, rects: [rect], text: 'Hartwell' },
      { doc: 2, page: 0, rects: [rect], text: 'nowhere' },
    ]);
    expect(added).toBe(2);
    expect(ws.documents.list[0].marks.map((m) => [m.text, m.source, m.on, m.label])).toEqual([
      ['Hartwell', 'word', true, 'Redacted'],
    ]);
    expect(ws.documents.list[1].marks.map((m) => m.text)).toEqual(['123-45-6789']);
    ws.undoRedo.undo();
    ws.undoRedo.undo();
    expect(ws.documents.list.map((d) => d.marks.length)).toEqual([0, 0]);
  });

  test('undo after the document was removed consumes the entry without effect', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    ws.documents.current = 1;
    ws.marks.add(0, [rect], 'manual');
    ws.documents.current = 0;
    ws.marks.add(0, [rect], 'manual');
    ws.documents.remove(1);
    ws.undoRedo.undo(); // a.pdf's mark goes
    expect(ws.documents.list[0].marks).toHaveLength(0);
    ws.undoRedo.undo(); // b.pdf is gone: consumed, nothing changes
    expect(ws.undoRedo.undoStack).toHaveLength(0);
    expect(ws.documents.list[0].marks).toHaveLength(0);
  });

  test('undo finds its document by path after reordering', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    const mark = ws.marks.add(1, [rect], 'word', 'Smith')!;
    expect(ws.view.selected).toBe(mark.id);
    ws.marks.update(mark.id, { label: 'Privileged' });
    ws.documents.move(0, 1);
    ws.undoRedo.undo();
    expect(ws.documents.list[1].marks[0].label).toBe('Redacted');
  });

  test('removing a mark clears the selection; ids are never reused', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    const first = ws.marks.add(0, [rect], 'manual')!;
    ws.marks.remove(first.id);
    expect(ws.view.selected).toBeNull();
    const second = ws.marks.add(0, [rect], 'manual')!;
    expect(second.id).toBe(first.id + 1);
  });
});

describe('showing marks and switching documents', () => {
  test('a mark shown names its document; another document drops the request, moving one keeps it', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    const mark = ws.marks.add(1, [rect], 'manual')!;
    ws.view.show(mark);
    expect(ws.view.reveal).toMatchObject({ path: '/a.pdf', page: 1 });
    ws.documents.move(0, 1); // the same document, now second
    expect(ws.view.reveal).toMatchObject({ path: '/a.pdf', page: 1 });
    ws.documents.current = 0;
    expect(ws.view.reveal).toBeNull();
  });

  test('marks are found by page', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    const [a, b, c] = [0, 1, 0].map((page) => ws.marks.add(page, [rect], 'manual')!.id);
    expect(ws.marks.byPage.get(0)!.map((m) => m.id)).toEqual([a, c]);
    expect(ws.marks.byPage.get(1)!.map((m) => m.id)).toEqual([b]);
    expect(ws.marks.byPage.get(2)).toBeUndefined();
  });
});
