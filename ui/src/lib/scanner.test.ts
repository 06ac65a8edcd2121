import { describe, expect, test, vi } from 'vitest';
import { fakeBackend, hit, memoryStorage, rect, trackingBackend } from './testing/fakes';
import type { Hit } from './types';
import { Workspace } from './workspace.svelte';

describe('scanning', () => {
  test('a rescan replaces every earlier automatic mark and keeps hand-made ones', async () => {
    let answer: Hit[] = [hit('ssn', 0.95), hit('email', 0.7)];
    const { fake, tracked } = trackingBackend({ scan: async () => answer });
    const ws = new Workspace(fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    ws.marks.add(0, [rect], 'manual');
    await ws.scanner.scan();
    const firstAuto = ws.documents.doc!.marks.filter((m) => m.source === 'auto');
    ws.marks.update(firstAuto[1].id, { on: true, label: 'HIPAA' });

    answer = [hit('term', 1)];
    ws.marks.label = 'Confidential';
    await ws.scanner.scan();
    expect(ws.documents.doc!.marks.map((m) => [m.source, m.kind, m.label, m.on])).toEqual([
      ['manual', undefined, 'Redacted', true],
      ['auto', 'term', 'Confidential', true],
    ]);
    expect(ws.documents.doc!.scannedAt).toBeTypeOf('number');
    expect(tracked.at(-1)).toEqual(['scan_completed', { hits: 1, pages: 10 }]);
  });

  test.each([
    [0.75, true],
    [0.7499, false],
  ])('confidence %s starts switched on: %s', async (conf, on) => {
    const ws = new Workspace(fakeBackend({ scan: async () => [hit('phone', conf)] }), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    await ws.scanner.scan();
    expect(ws.documents.doc!.marks[0].on).toBe(on);
  });

  test('a scan with no hits still records the scan; a failed one changes nothing', async () => {
    let fail = false;
    const ws = new Workspace(
      fakeBackend({
        scan: async () => {
          if (fail) throw new Error('Search pattern "re:[abc" is not valid: …');
          return [];
        },
      }),
      memoryStorage(),
    );
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    ws.marks.add(0, [rect], 'manual');
    await ws.scanner.scan();
    expect(ws.documents.doc!.scannedAt).toBeDefined();
    expect(ws.documents.doc!.marks).toHaveLength(1);

    fail = true;
    ws.documents.current = 1;
    await ws.scanner.scan();
    expect(ws.notices.error).toMatch(/^Search pattern/);
    expect(ws.documents.doc!.scannedAt).toBeUndefined();
    expect(ws.scanner.scanning).toBe(false);
  });

  test('terms are split by line, trimmed, and blank lines dropped; a second scan is ignored', async () => {
    const scan = vi.fn(async () => [] as Hit[]);
    const ws = new Workspace(fakeBackend({ scan }), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    ws.scanner.terms = '  Acme Corp \n\n re:\\d+\r\n   ';
    const first = ws.scanner.scan();
    const second = ws.scanner.scan();
    await Promise.all([first, second]);
    expect(scan).toHaveBeenCalledTimes(1);
    expect(scan).toHaveBeenCalledWith('/a.pdf', ws.scanner.kinds, ['Acme Corp', 're:\\d+'], {
      ocr: true,
      language: 'eng',
    });
  });

  test('setAll touches automatic marks that pass the filter only', async () => {
    const ws = new Workspace(
      fakeBackend({ scan: async () => [hit('ssn', 0.95), hit('email', 0.99)] }),
      memoryStorage(),
    );
    await ws.documents.add(['/a.pdf']);
    ws.marks.add(0, [rect], 'manual');
    await ws.scanner.scan();
    ws.marks.setAll(false, (m) => m.kind === 'ssn');
    expect(ws.documents.doc!.marks.map((m) => m.on)).toEqual([true, false, true]);
    ws.undoRedo.undo();
    expect(ws.documents.doc!.marks.map((m) => m.on)).toEqual([true, true, true]);
  });
});

describe('page words and the words around hits', () => {
  const words = [
    { t: 'Call', r: { x: 0.1, y: 0.1, w: 0.05, h: 0.02 } },
    { t: '555-0100', r: { x: 0.16, y: 0.1, w: 0.1, h: 0.02 } },
    { t: 'today', r: { x: 0.27, y: 0.1, w: 0.06, h: 0.02 } },
  ];
  const phone: Hit = { page: 0, kind: 'phone', text: '555-0100', rects: [words[1].r], conf: 0.9 };

  test('words are asked once per page, failures give none, and a removed file is asked again', async () => {
    const asked: string[] = [];
    const pageWords = async (path: string, page: number) => {
      asked.push(`${path}:${page}`);
      if (page === 9) throw new Error('Page 10 does not exist.');
      return words;
    };
    const ws = new Workspace(fakeBackend({ pageWords }), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    expect(await ws.words.of('/a.pdf', 0)).toEqual(words);
    expect(await ws.words.of('/a.pdf', 0)).toEqual(words);
    expect(await ws.words.of('/a.pdf', 9)).toEqual([]);
    ws.documents.remove(0);
    await ws.words.of('/a.pdf', 0);
    expect(asked).toEqual(['/a.pdf:0', '/a.pdf:9', '/a.pdf:0']);
  });

  test('a hit takes the context the scan gave, else the words of its page', async () => {
    const given = { ...phone, context: { before: 'Please call ', after: ' now' } };
    const ws = new Workspace(fakeBackend({ scan: async () => [phone, given], pageWords: async () => words }), memoryStorage());
    await ws.documents.add(['/a.pdf']);
    await ws.scanner.scan();
    const [read, kept] = ws.documents.doc!.marks;
    expect(await ws.words.contextOf(read, '/a.pdf')).toEqual({ before: 'Call ', after: ' today' });
    expect(await ws.words.contextOf(kept, '/a.pdf')).toEqual({ before: 'Please call ', after: ' now' });
  });
});
