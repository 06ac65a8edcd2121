import { describe, expect, test, vi } from 'vitest';
import type { KeyValueStore } from './preferences';
import { rangeText, reportRange } from './bates';
import type { DocInfo, Hit, Report } from './types';
import { batesDefaults, bucketCount } from './vocabulary';
import { UNDO_LIMIT } from './undoRedo.svelte';
import { Workspace, type WorkspaceBackend } from './workspace.svelte';
import { productionJob } from './job';

function info(path: string, pages = 2, scanned = false): DocInfo {
  return {
    path,
    name: path.split('/').pop()!,
    bytes: 1000,
    sha256: `sha of ${path}`,
    pages: Array(pages).fill({ w: 612, h: 792 }),
    scanned,
  };
}

// A backend that answers from tables, recording what it was asked.
function backend(overrides: Partial<WorkspaceBackend> = {}) {
  const tracked: [string, unknown][] = [];
  const fake: WorkspaceBackend = {
    docInfo: async (path) => {
      if (path.includes('locked')) throw new Error('This PDF is password-protected.');
      return info(path);
    },
    scan: async () => [],
    pageWords: async () => [],
    outputRoot: async () => '/home/u/Documents/Quillmarch',
    setOutputRoot: async (path) => path || '/home/u/Documents/Quillmarch',
    history: async () => [],
    forgetProduction: async () => [],
    track: async (event, props) => {
      tracked.push([event, props]);
      return null;
    },
    pickFolder: async () => '/chosen',
    ...overrides,
  };
  return { fake, tracked };
}

function memoryStorage(entries: Record<string, string> = {}): KeyValueStore & { entries: Record<string, string> } {
  return {
    entries,
    getItem: (key) => entries[key] ?? null,
    setItem: (key, value) => {
      entries[key] = value;
    },
  };
}

const rect = { x: 0.1, y: 0.1, w: 0.2, h: 0.05 };

function hit(kind: string, conf: number, page = 0): Hit {
  return { page, kind, text: kind + conf, rects: [rect], conf };
}

describe('opening documents', () => {
  test('paths already loaded are skipped and only new ones are counted as loading', async () => {
    const { fake, tracked } = backend();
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
    const ws = new Workspace(backend({ docInfo }).fake, memoryStorage());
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
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf', '/c.pdf']);
    ws.documents.current = shown;
    ws.documents.remove(removed);
    expect(ws.documents.current).toBe(after);
  });

  test('removing the only document leaves index 0', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    ws.documents.remove(0);
    expect(ws.documents.current).toBe(0);
    expect(ws.documents.doc).toBeUndefined();
  });

  test('moving follows the shown document and ignores targets outside the list', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf', '/c.pdf']);
    ws.documents.move(0, 3);
    ws.documents.move(1, 1);
    expect(ws.documents.list.map((d) => d.name)).toEqual(['a.pdf', 'b.pdf', 'c.pdf']);
    ws.documents.move(0, 2);
    expect(ws.documents.list.map((d) => d.name)).toEqual(['b.pdf', 'c.pdf', 'a.pdf']);
    expect(ws.documents.current).toBe(2);
  });
});

describe('marks and undo', () => {
  test('the 201st entry drops the oldest; an empty stack does nothing', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    for (let i = 0; i <= UNDO_LIMIT; i++) ws.marks.add(0, [rect], 'manual');
    expect(ws.undoRedo.undoStack).toHaveLength(UNDO_LIMIT);
    for (let i = 0; i < UNDO_LIMIT; i++) ws.undoRedo.undo();
    // The state before the very first mark is gone; one mark remains.
    expect(ws.documents.doc!.marks).toHaveLength(1);
    ws.undoRedo.undo();
    expect(ws.documents.doc!.marks).toHaveLength(1);
  });

  test('undo after the document was removed consumes the entry without effect', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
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
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    const mark = ws.marks.add(1, [rect], 'word', 'Smith')!;
    expect(ws.view.selected).toBe(mark.id);
    ws.marks.update(mark.id, { label: 'Privileged' });
    ws.documents.move(0, 1);
    ws.undoRedo.undo();
    expect(ws.documents.list[1].marks[0].label).toBe('Redacted');
  });

  test('removing a mark clears the selection; ids are never reused', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    const first = ws.marks.add(0, [rect], 'manual')!;
    ws.marks.remove(first.id);
    expect(ws.view.selected).toBeNull();
    const second = ws.marks.add(0, [rect], 'manual')!;
    expect(second.id).toBe(first.id + 1);
  });
});

describe('scanning', () => {
  test('a rescan replaces every earlier automatic mark and keeps hand-made ones', async () => {
    let answer: Hit[] = [hit('ssn', 0.95), hit('email', 0.7)];
    const { fake, tracked } = backend({ scan: async () => answer });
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
    const ws = new Workspace(backend({ scan: async () => [hit('phone', conf)] }).fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    await ws.scanner.scan();
    expect(ws.documents.doc!.marks[0].on).toBe(on);
  });

  test('a scan with no hits still records the scan; a failed one changes nothing', async () => {
    let fail = false;
    const ws = new Workspace(
      backend({
        scan: async () => {
          if (fail) throw new Error('Search pattern "re:[abc" is not valid: …');
          return [];
        },
      }).fake,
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
    const ws = new Workspace(backend({ scan }).fake, memoryStorage());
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
      backend({ scan: async () => [hit('ssn', 0.95), hit('email', 0.99)] }).fake,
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

describe('the production request', () => {
  test.each([
    ['empty and zero fields take their defaults', { start: '', digits: 0, size: 0, margin: 0 }, [0, 6, 10, 18]],
    ['values past the limits are clamped', { start: -5, digits: 20, size: 30, margin: 2 }, [0, 12, 24, 4]],
    ['start keeps its integer part, size its fraction', { start: 7.9, digits: '3', size: 9.5, margin: '72' }, [7, 3, 9.5, 72]],
    ['text that is no number is treated as empty', { start: 'x', digits: 'y', size: 'z', margin: 'w' }, [0, 6, 10, 18]],
    ['emptied number fields are treated as empty', { start: null, digits: null, size: null, margin: null }, [0, 6, 10, 18]],
  ])('%s', async (_, typed, [start, digits, size, margin]) => {
    const ws = new Workspace(backend().fake, memoryStorage());
    Object.assign(ws.numbering.prefs, typed);
    const job = productionJob(ws);
    expect([job.bates.start, job.bates.digits, job.bates.size, job.bates.margin]).toEqual([
      start,
      digits,
      size,
      margin,
    ]);
  });

  test('lists every document, with only the marks that are on', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    const off = ws.marks.add(1, [rect], 'manual')!;
    ws.marks.update(off.id, { on: false });
    ws.marks.add(0, [rect], 'word', 'Smith');
    ws.output.root = '/out';
    const job = productionJob(ws);
    expect(job.docs).toEqual([
      { path: '/a.pdf', sha256: 'sha of /a.pdf', redactions: [{ page: 0, rects: [rect], label: 'Redacted' }] },
      { path: '/b.pdf', sha256: 'sha of /b.pdf', redactions: [] },
    ]);
    expect(job).toMatchObject({
      out_dir: '/out',
      name_by_bates: true,
      dpi: 200,
      load_files: false,
      searchable_redacted: true,
    });
  });

  test.each([
    [undefined, true], // preferences stored before the switch existed
    [true, true],
    [false, false],
  ])('searchable text on redacted pages switched %s is asked for: %s', (keep, asked) => {
    const ws = new Workspace(backend().fake, memoryStorage());
    ws.output.prefs.searchableRedacted = keep;
    expect(productionJob(ws).searchable_redacted).toBe(asked);
  });

  test.each([
    [true, true, true],
    [true, false, false], // the switch stays as set, but numbering is off
    [false, true, false],
  ])('load files switched %s with numbering %s are asked for: %s', (loadFiles, numbered, asked) => {
    const ws = new Workspace(backend().fake, memoryStorage());
    ws.output.prefs.loadFiles = loadFiles;
    ws.numbering.prefs.enabled = numbered;
    expect(productionJob(ws).load_files).toBe(asked);
    expect(ws.output.prefs.loadFiles).toBe(loadFiles);
  });
});

describe('numbering', () => {
  // What the numbering fields may hold, what the page shows for page one,
  // and what the production request carries. The backend stamps
  // prefix + start padded to digits + suffix, so the shown label and the
  // request's fields must tell the same story.
  test.each([
    ['defaults', {}, 'DOC000001', [1, 6]],
    ['an emptied Digits field', { start: 3, digits: null }, 'DOC000003', [3, 6]],
    ['Digits typed as empty text', { start: 3, digits: '' }, 'DOC000003', [3, 6]],
    ['Digits 0', { digits: 0 }, 'DOC000001', [1, 6]],
    ['Digits 20', { digits: 20 }, 'DOC000000000001', [1, 12]],
    ['Digits 2.9 with a longer number', { start: 12345, digits: 2.9 }, 'DOC12345', [12345, 2]],
    ['Digits as text', { digits: '3' }, 'DOC001', [1, 3]],
    ['a negative start', { start: -5 }, 'DOC000000', [0, 6]],
    ['a start just below zero', { start: -0.5 }, 'DOC000000', [0, 6]],
    ['a fractional start', { start: 7.9 }, 'DOC000007', [7, 6]],
    ['a start that is no number', { start: 'abc' }, 'DOC000000', [0, 6]],
    ['a start past what the page can count', { start: 1e20 }, 'DOC999999999999999', [999999999999999, 6]],
    ['an emptied start', { start: null }, 'DOC000000', [0, 6]],
  ])('%s', (_, typed, label, [start, digits]) => {
    const ws = new Workspace(backend().fake, memoryStorage());
    Object.assign(ws.numbering.prefs, typed);
    expect(ws.numbering.label(ws.numbering.firstNumber(0))).toBe(label);
    expect(ws.numbering.productionRange()).toEqual([label, label]);
    expect([productionJob(ws).bates.start, productionJob(ws).bates.digits]).toEqual([start, digits]);
  });

  test.each([
    ['a control character is dropped', { prefix: 'DO\u0000C', suffix: '\t-A' }, 'DOC000001-A'],
    ['prefix and suffix keep their first 24 characters', { prefix: 'P'.repeat(30), suffix: 'é'.repeat(30) }, `${'P'.repeat(24)}000001${'é'.repeat(24)}`],
    ['text that is not text gives the default', { prefix: 7, suffix: null }, 'DOC000001'],
  ])('%s', (_, typed, label) => {
    const ws = new Workspace(backend().fake, memoryStorage());
    Object.assign(ws.numbering.prefs, typed);
    const { prefix, suffix } = productionJob(ws).bates;
    expect(ws.numbering.label(1)).toBe(label);
    expect(`${prefix}000001${suffix}`).toBe(label);
  });

  test('every range shows one label for one page and first – last for more', async () => {
    const ws = new Workspace(backend({ docInfo: async (p) => info(p, p === '/one.pdf' ? 1 : 3) }).fake, memoryStorage());
    Object.assign(ws.numbering.prefs, { prefix: 'ACME-', suffix: '-C', start: 9, digits: 2 });
    await ws.documents.add(['/one.pdf', '/three.pdf']);
    expect(ws.numbering.docRange(0)).toEqual(['ACME-09-C', 'ACME-09-C']);
    expect(ws.numbering.docRange(1)).toEqual(['ACME-10-C', 'ACME-12-C']);
    expect(ws.numbering.productionRange()).toEqual(['ACME-09-C', 'ACME-12-C']);
    expect([rangeText(...ws.numbering.docRange(0)), rangeText(...ws.numbering.docRange(1))]).toEqual(['ACME-09-C', 'ACME-10-C – ACME-12-C']);
  });

  test.each([
    ['one file', [['B1', 'B4']], ['B1', 'B4']],
    ['several files', [['B1', 'B4'], ['B5', 'B5'], ['B6', 'B9']], ['B1', 'B9']],
    ['no files', [], null],
    ['a file without labels', [['', '']], null],
  ])('the range of a past production with %s', (_, ends, range) => {
    const files = ends.map(([first, last]) => ({ first, last }));
    expect(reportRange({ files } as unknown as Report)).toEqual(range);
  });

  test('each document starts after the pages before it', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf', '/b.pdf']);
    ws.numbering.prefs.start = '5';
    expect([ws.numbering.firstNumber(0), ws.numbering.firstNumber(1), ws.documents.totalPages]).toEqual([5, 7, 4]);
  });

  test.each([
    [0, 1], [1, 1], [2, 10], [10, 10], [11, 50], [50, 50], [51, 200], [200, 200], [201, 1000],
  ])('bucketCount(%s) is %s', (n, bucket) => {
    expect(bucketCount(n)).toBe(bucket);
  });
});

describe('showing marks and switching documents', () => {
  test('a mark shown names its document; another document drops the request, moving one keeps it', async () => {
    const ws = new Workspace(backend().fake, memoryStorage());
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
    const ws = new Workspace(backend().fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    const [a, b, c] = [0, 1, 0].map((page) => ws.marks.add(page, [rect], 'manual')!.id);
    expect(ws.marks.byPage.get(0)!.map((m) => m.id)).toEqual([a, c]);
    expect(ws.marks.byPage.get(1)!.map((m) => m.id)).toEqual([b]);
    expect(ws.marks.byPage.get(2)).toBeUndefined();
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
    const ws = new Workspace(backend({ pageWords }).fake, memoryStorage());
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
    const ws = new Workspace(backend({ scan: async () => [phone, given], pageWords: async () => words }).fake, memoryStorage());
    await ws.documents.add(['/a.pdf']);
    await ws.scanner.scan();
    const [read, kept] = ws.documents.doc!.marks;
    expect(await ws.words.contextOf(read, '/a.pdf')).toEqual({ before: 'Call ', after: ' today' });
    expect(await ws.words.contextOf(kept, '/a.pdf')).toEqual({ before: 'Please call ', after: ' now' });
  });
});

describe('stored preferences', () => {
  test('a stored record missing a field gets that default; extra fields stay', () => {
    const storage = memoryStorage({ bates: JSON.stringify({ prefix: 'ABC', extra: 1 }), output: '{"dpi":300}' });
    const ws = new Workspace(backend().fake, storage);
    expect(ws.numbering.prefs).toEqual({ ...batesDefaults, prefix: 'ABC', extra: 1 });
    expect(ws.output.prefs).toEqual({ nameByBates: true, dpi: 300, loadFiles: false, searchableRedacted: true });
  });

  test('stored values the production could not use open as the values it will use', () => {
    const storage = memoryStorage({
      bates: JSON.stringify({ digits: 20, start: -5, size: '', margin: 900, position: 'middle', enabled: 'yes' }),
      output: JSON.stringify({ dpi: 1e6, nameByBates: 0, loadFiles: 'yes' }),
    });
    const ws = new Workspace(backend().fake, storage);
    expect(ws.numbering.prefs).toEqual({ ...batesDefaults, digits: 12, start: 0, size: 10, margin: 72 });
    expect(ws.output.prefs).toEqual({ nameByBates: true, dpi: 200, loadFiles: false, searchableRedacted: true });
  });

  test.each(['not json', '[1,2]', 'null', '"text"'])('a stored %s gives the defaults', (text) => {
    const ws = new Workspace(backend().fake, memoryStorage({ bates: text }));
    expect(ws.numbering.prefs).toEqual(batesDefaults);
  });

  test('savePrefs writes both records as JSON', () => {
    const storage = memoryStorage();
    const ws = new Workspace(backend().fake, storage);
    ws.numbering.prefs.prefix = 'XYZ';
    ws.numbering.save();
    ws.output.save();
    expect(JSON.parse(storage.entries.bates).prefix).toBe('XYZ');
    expect(JSON.parse(storage.entries.output)).toEqual({
      nameByBates: true,
      dpi: 200,
      loadFiles: false,
      searchableRedacted: true,
    });
  });
});

describe('output folder and history', () => {
  test('choosing a folder stores what the backend answers; cancelling changes nothing', async () => {
    let picked: string | null = '/chosen';
    const ws = new Workspace(backend({ pickFolder: async () => picked }).fake, memoryStorage());
    expect(await ws.output.chooseRoot()).toBe(true);
    expect(ws.output.root).toBe('/chosen');
    picked = null;
    expect(await ws.output.chooseRoot()).toBe(false);
    expect(ws.output.root).toBe('/chosen');
    await ws.output.resetRoot();
    expect(ws.output.root).toBe('/home/u/Documents/Quillmarch');
  });

  test('a recorded production goes first and replaces an entry for the same folder', () => {
    const ws = new Workspace(backend().fake, memoryStorage());
    const report = (folder: string, pages: number) =>
      ({ folder, created: '', files: [], log: '', redaction_log: '', pages });
    ws.output.productions = [report('/p1', 1), report('/p2', 2)];
    ws.output.record(report('/p2', 3));
    expect(ws.output.productions.map((p) => [p.folder, p.pages])).toEqual([['/p2', 3], ['/p1', 1]]);
  });
});
