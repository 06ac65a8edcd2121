import { describe, expect, test } from 'vitest';
import { docInfo as info, fakeBackend, memoryStorage, rect, trackingBackend } from './testing/fakes';
import { Workspace } from './workspace.svelte';

describe('opening documents', () => {
  test('paths already loaded are skipped and only new ones are counted as loading', async () => {
    const { fake, tracked } = trackingBackend();
    const ws = new Workspace(fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    let loadingSeen = 0;
    const opening = ws.documents.add(['/a.pdf', '/b.pdf', '/a.pdf']);
    loadingSeen = ws.documents.loading;
    await opening;
    expect(loadingSeen).toBe(1);
    expect(ws.documents.loading).toBe(0);
    expect(ws.documents.list.map((d) => d.path)).toEqual(['/a.pdf', '/b.pdf']);
    expect(tracked).toEqual([
      ['file_loaded', { pages: 10, scanned: false }],
      ['file_loaded', { pages: 10, scanned: false }],
    ]);
  });

  test('each file that fails is named before its message, and the rest still open', async () => {
    const docInfo = async (path: string) => {
      if (path.includes('locked')) throw new Error('This PDF is password-protected.');
      if (path.includes('torn')) throw new Error('Could not open this PDF (not a PDF file, or the file is damaged).');
      if (path.includes('named')) throw new Error('named.pdf: already says which.');
      return info(path);
    };
    const ws = new Workspace(fakeBackend({ docInfo }), memoryStorage());
    await ws.documents.add(['/m/a.pdf', '/m/locked.pdf', '/m/c.pdf', '/m/torn.pdf', '/m/named.pdf']);
    expect(ws.notices.error).toBe(
      [
        'locked.pdf: This PDF is password-protected.',
        'torn.pdf: Could not open this PDF (not a PDF file, or the file is damaged).',
        'named.pdf: already says which.',
      ].join('\n'),
    );
    expect(ws.documents.list.map((d) => d.name)).toEqual(['a.pdf', 'c.pdf']);
    expect(ws.documents.loading).toBe(0);
  });
});

describe('removing and moving documents', () => {
  test.each([
    ['the shown last document moves the view to the new last', 2, 2, 1],
    ['one before the shown one keeps the index, now the next document', 0, 1, 1],
    ['one after the shown one changes nothing', 2, 0, 0],
  ])('removing %s', async (_, removed, shown, after) => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf', '/c.pdf']);
    ws.documents.current = shown;
    ws.documents.remove(removed);
    expect(ws.documents.current).toBe(after);
  });

  test('removing the only document leaves index 0', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    ws.documents.remove(0);
    expect(ws.documents.current).toBe(0);
    expect(ws.documents.doc).toBeUndefined();
  });

  test('moving follows the shown document and ignores targets outside the list', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf', '/c.pdf']);
    ws.documents.move(0, 3);
    ws.documents.move(1, 1);
    expect(ws.documents.list.map((d) => d.name)).toEqual(['a.pdf', 'b.pdf', 'c.pdf']);
    ws.documents.move(0, 2);
    expect(ws.documents.list.map((d) => d.name)).toEqual(['b.pdf', 'c.pdf', 'a.pdf']);
    expect(ws.documents.current).toBe(2);
  });
});

describe('a document opened again', () => {
  test('is read afresh, its own steps and words gone, while the other files keep theirs', async () => {
    const asked: string[] = [];
    const ws = new Workspace(
      fakeBackend({ pageWords: async (path, page) => (asked.push(`${path}:${page}`), []) }),
      memoryStorage(),
    );
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    ws.marks.add(0, [rect], 'manual');
    ws.documents.current = 1;
    ws.marks.add(0, [rect], 'manual');
    await Promise.all([ws.words.of('/a.pdf', 0), ws.words.of('/b.pdf', 0)]);
    ws.view.showPage(1);

    expect(await ws.documents.reopen(1)).toBe(true);
    await Promise.all([ws.words.of('/a.pdf', 0), ws.words.of('/b.pdf', 0)]);
    expect(asked).toEqual(['/a.pdf:0', '/b.pdf:0', '/b.pdf:0']);
    expect([ws.undoRedo.undoDepth, ws.documents.doc!.marks.length]).toEqual([1, 1]);
    // Still the document in view: a page asked for in it is still asked for.
    expect(ws.view.reveal).toMatchObject({ path: '/b.pdf', page: 1 });
    ws.undoRedo.undo();
    expect(ws.documents.list.map((d) => d.marks.length)).toEqual([0, 1]);
  });
});
