import { describe, expect, test } from 'vitest';
import {
  isNamedReview,
  refusalOf,
  restoreReview,
  reviewOf,
  savedTime,
  summaryLine,
  type LoadedReview,
  type ReviewRecord,
} from './review';
import { docInfo, fakeBackend, hit, memoryStorage, rect } from './testing/fakes';
import type { DocStatus } from './types';
import { Workspace } from './workspace.svelte';
import { productionJob } from './job';

const twoRects = [rect, { x: 0.5, y: 0.5, w: 0.1, h: 0.02 }];

// A workspace with one mark of every source, some switched off, a scan with
// a detected kind and a search term, and settings away from their defaults.
async function worked(paths: string[]) {
  const ws = new Workspace(
    fakeBackend({ scan: async () => [hit('ssn', 0.95, 1), { ...hit('term', 1), text: 'Acme Holdings' }, hit('phone', 0.5)] }),
    memoryStorage(),
  );
  await ws.documents.add(paths);
  await ws.scanner.scan();
  ws.marks.add(1, twoRects, 'manual');
  ws.marks.label = 'Privileged';
  const word = ws.marks.add(0, [rect], 'word', 'Hartwell')!;
  ws.marks.update(word.id, { on: false });
  ws.marks.update(ws.documents.doc!.marks[0].id, { label: 'HIPAA' });
  ws.marks.update(ws.documents.doc!.marks[2].id, { reviewed: true }); // the user left it off
  ws.scanner.kinds = ['ssn', 'email'];
  ws.scanner.terms = 'Acme Holdings\nre:Case No\\. \\d+';
  Object.assign(ws.numbering.prefs, { prefix: 'ACME-', start: 41, digits: 8, position: 'tl', legend: 'Confidential' });
  ws.output.prefs = { nameByBates: false, dpi: 300, loadFiles: true };
  ws.documents.current = paths.length - 1;
  ws.view.page = 1;
  return ws;
}

// What load_review answers for a saved record: the same members, each
// document checked against its file.
function loadedFrom(record: ReviewRecord, statuses: DocStatus[] = [], path = '/home/ana/.config/Quillmarch/review.json'): LoadedReview {
  const copy: ReviewRecord = JSON.parse(JSON.stringify(record));
  return {
    path,
    saved: '2026-12-14T17:02:05.123Z',
    summary: { documents: copy.documents.length, pages: 0, redactions: 0 },
    review: {
      ...copy,
      documents: copy.documents.map((d, i) => ({
        ...d,
        name: d.path.split('/').pop()!,
        status: statuses[i] ?? 'ok',
        ...(statuses[i] === 'unreadable' ? { problem: 'Permission denied (os error 13)' } : {}),
      })),
    },
  };
}

describe('a review saved and brought back', () => {
  test.each([
    ['documents below the review’s folder', ['/matters/acme/exhibits/a.pdf', '/matters/acme/b.pdf']],
    ['documents anywhere else', ['/srv/scans/a.pdf', '/home/ana/Downloads/b.pdf']],
    ['names with spaces and letters outside ASCII', ['/matters/Ächtung Ø/Exhibit 4 (final).pdf', '/m/日本.pdf']],
  ])('keeps every mark, switch, setting and place, with %s', async (_, paths) => {
    const ws = await worked(paths);
    const record = reviewOf(ws);
    const back = new Workspace(fakeBackend(), memoryStorage());
    restoreReview(back, loadedFrom(record));

    expect(back.documents.list.map((d) => d.path)).toEqual(paths);
    expect(back.documents.current).toBe(paths.length - 1);
    expect(back.view.reveal).toMatchObject({ path: paths.at(-1), page: 1 });
    back.view.page = 1; // the viewer follows the page it was asked to show
    expect(reviewOf(back)).toEqual(record);
    expect(productionJob(back)).toEqual(productionJob(ws));
  });

  test('each source is kept with exactly the members that describe it', async () => {
    const ws = await worked(['/m/a.pdf']);
    const marks = reviewOf(ws).documents[0].marks;
    expect(marks.map((m) => [m.source, m.kind, m.text, m.conf, m.label, m.on, m.reviewed])).toEqual([
      ['auto', 'ssn', 'ssn 0.95', 0.95, 'HIPAA', true, undefined],
      ['auto', 'term', 'Acme Holdings', 1, 'Redacted', true, undefined],
      ['auto', 'phone', 'phone 0.5', 0.5, 'PII', false, true],
      ['manual', undefined, undefined, undefined, 'Redacted', true, undefined],
      ['word', undefined, 'Hartwell', undefined, 'Privileged', false, undefined],
    ]);
    expect(marks[3].rects).toEqual(twoRects);
    expect(Object.keys(marks[3]).sort()).toEqual(['label', 'on', 'page', 'rects', 'source']);
  });

  test('a number the page misprints keeps what it was read as', async () => {
    const misread = { ...hit('ssn', 0.76), text: '256-O8-8733', read_as: '256-08-8733' };
    const ws = new Workspace(fakeBackend({ scan: async () => [misread, hit('card', 0.9)] }), memoryStorage());
    await ws.documents.add(['/m/a.pdf']);
    await ws.scanner.scan();
    expect(ws.documents.doc!.marks.map((m) => m.readAs)).toEqual(['256-08-8733', undefined]);
    const record = reviewOf(ws);
    expect(record.documents[0].marks.map((m) => m.read_as)).toEqual(['256-08-8733', undefined]);
    const back = new Workspace(fakeBackend(), memoryStorage());
    restoreReview(back, loadedFrom(record));
    expect(back.documents.doc!.marks[0]).toMatchObject({ text: '256-O8-8733', readAs: '256-08-8733' });
  });

  test('the numbering is kept as it is stamped, not as it was typed', async () => {
    const ws = new Workspace(fakeBackend(), memoryStorage());
    Object.assign(ws.numbering.prefs, { start: '', digits: 40, size: 2, prefix: 'A\tB' });
    expect(reviewOf(ws).bates).toMatchObject({ start: 0, digits: 12, size: 6, prefix: 'AB' });
  });

  test('an empty workspace is a review of nothing, at the first place', () => {
    const record = reviewOf(new Workspace(fakeBackend(), memoryStorage()));
    expect([record.documents, record.current]).toEqual([[], { document: 0, page: 0 }]);
  });

  test.each([
    ['past the last page', 2, 7, 1],
    ['before the first', 2, -3, 0],
    ['in a document of no pages', 0, 4, 0],
  ])('a page in view %s is saved as one the document has', async (_, pages, page, saved) => {
    const ws = new Workspace(fakeBackend({ docInfo: async (path) => docInfo(path, pages) }), memoryStorage());
    await ws.documents.add(['/m/a.pdf']);
    ws.view.page = page;
    expect(reviewOf(ws).current).toEqual({ document: 0, page: saved });
  });

  test('a missing or changed document comes back with its marks and its warning', async () => {
    const record = reviewOf(await worked(['/m/a.pdf', '/m/b.pdf', '/m/c.pdf']));
    const back = new Workspace(fakeBackend(), memoryStorage());
    restoreReview(back, loadedFrom(record, ['missing', 'changed', 'unreadable']));
    expect(back.documents.list.map((d) => [d.status, d.marks.length])).toEqual([
      ['missing', 5],
      ['changed', 0],
      ['unreadable', 0],
    ]);
    expect(back.documents.list[2].problem).toBe('Permission denied (os error 13)');
    expect(back.documents.unchecked.map((d) => d.name)).toEqual(['a.pdf', 'b.pdf', 'c.pdf']);
    // Saved again before they are opened, they keep the fingerprint they were reviewed with.
    expect(reviewOf(back).documents.map((d) => d.sha256)).toEqual(record.documents.map((d) => d.sha256));
  });

  test('what was there before is replaced, and nothing before can be undone into it', async () => {
    const ws = await worked(['/m/old.pdf']);
    const record = reviewOf(await worked(['/m/new.pdf']));
    restoreReview(ws, loadedFrom(record));
    expect(ws.documents.list.map((d) => d.name)).toEqual(['new.pdf']);
    expect([ws.undoRedo.undoDepth, ws.undoRedo.redoDepth]).toEqual([0, 0]);
    ws.undoRedo.undo();
    expect(ws.documents.doc!.marks).toHaveLength(5);
    const ids = ws.documents.doc!.marks.map((m) => m.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ws.marks.add(0, [rect], 'manual')!.id).toBeGreaterThan(Math.max(...ids));
  });
});

describe('a document opened again after it changed', () => {
  test('takes the file as it is now, keeps the marks that still have a page, and may be produced', async () => {
    let pages = 2;
    const backend = fakeBackend({ docInfo: async (path) => ({ ...docInfo(path, pages), sha256: `now ${pages}` }) });
    const ws = new Workspace(backend, memoryStorage());
    const record = reviewOf(await worked(['/m/a.pdf']));
    restoreReview(ws, loadedFrom(record, ['changed']));
    ws.undoRedo.undo(); // nothing to undo: the review came back as it was
    ws.marks.update(ws.documents.doc!.marks[0].id, { on: false });

    pages = 1;
    expect(await ws.documents.reopen(0)).toBe(true);
    const doc = ws.documents.doc!;
    expect([doc.status, doc.sha256, doc.pages.length]).toEqual(['ok', 'now 1', 1]);
    expect(doc.marks.map((m) => m.page)).toEqual([0, 0, 0]); // the two on page 2 are gone
    expect(ws.notices.error).toBe('a.pdf: 2 marks were on pages the file no longer has and are gone.');
    expect(ws.documents.unchecked).toEqual([]);
    expect(productionJob(ws).docs[0].sha256).toBe('now 1');
    ws.undoRedo.undo(); // steps taken on the old file are gone with it
    expect(doc.marks).toHaveLength(3);
  });

  test('a file still missing stays flagged, and the message names it', async () => {
    const ws = new Workspace(
      fakeBackend({ docInfo: async () => Promise.reject(new Error('Could not open this PDF (No such file or directory (os error 2)).')) }),
      memoryStorage(),
    );
    restoreReview(ws, loadedFrom(reviewOf(await worked(['/m/a.pdf'])), ['missing']));
    expect(await ws.documents.reopen(0)).toBe(false);
    expect(ws.notices.error).toBe('a.pdf: Could not open this PDF (No such file or directory (os error 2)).');
    expect(ws.documents.doc!.status).toBe('missing');
  });
});

describe('what the start screen and the production say', () => {
  const loaded = (documents: number, pages: number, redactions: number, saved = '2026-12-14T17:02:05Z') =>
    ({ path: '', saved, summary: { documents, pages, redactions }, review: {} }) as unknown as LoadedReview;
  const now = new Date('2026-12-15T09:00:00Z');

  test.each([
    ['many of each', loaded(7, 146, 23), `7 files · 146 pages · 23 redactions · saved ${savedTime('2026-12-14T17:02:05Z', now)}`],
    ['one of each', loaded(1, 1, 1), `1 file · 1 page · 1 redaction · saved ${savedTime('2026-12-14T17:02:05Z', now)}`],
    ['no redactions and a time that is no time', loaded(2, 9, 0, 'soon'), '2 files · 9 pages · 0 redactions'],
  ])('the summary of %s', (_, review, line) => {
    expect(summaryLine(review, now)).toBe(line);
  });

  test.each([
    ['this year', new Date(2026, 11, 14, 17, 2), '14 Dec 17:02'],
    ['another year', new Date(2025, 0, 3, 8, 5), '3 Jan 2025 08:05'],
  ])('a time saved %s', (_, at, shown) => {
    expect(savedTime(at.toISOString(), new Date(2026, 11, 15))).toBe(shown);
  });

  test.each<[DocStatus, RegExp]>([
    ['changed', /^Exhibit 4\.pdf changed since the review was saved\. Open it again/],
    ['missing', /^Exhibit 4\.pdf is missing: nothing is at \/m\/Exhibit 4\.pdf now\./],
    ['unreadable', /^Exhibit 4\.pdf cannot be read \(Permission denied\)\./],
  ])('a %s document is refused by name', (status, message) => {
    expect(refusalOf({ name: 'Exhibit 4.pdf', path: '/m/Exhibit 4.pdf', status, problem: 'Permission denied' })).toMatch(message);
  });

  test.each([
    ['/m/acme.quillmarch', true],
    ['/m/ACME.QUILLMARCH', true],
    ['/home/ana/.config/Quillmarch/review.json', false],
    ['.quillmarch', false],
  ])('%s is a named review: %s', (path, named) => {
    expect(isNamedReview(path)).toBe(named);
  });
});
