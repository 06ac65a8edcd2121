import { describe, expect, test } from 'vitest';
import { PageFrame } from './frame.svelte';
import { FileOpening, type OpeningBackend } from './opening';
import { reviewOf, type LoadedReview } from './review';
import { ReviewKeeper } from './reviewKeeper.svelte';
import { docInfo, fakeBackend, hit, memoryStorage, rect } from './testing/fakes';
import { Workspace } from './workspace.svelte';

const REVIEW = '/matters/acme.quillmarch';

// A review file holding one document with one box.
async function reviewFile(): Promise<LoadedReview> {
  const ws = new Workspace(fakeBackend(), memoryStorage());
  await ws.documents.add(['/m/reviewed.pdf']);
  ws.marks.add(0, [rect], 'manual');
  const record = reviewOf(ws);
  return {
    path: REVIEW,
    saved: '2026-12-14T17:02:05.123Z',
    summary: { documents: 1, pages: 2, redactions: 1 },
    review: { ...record, documents: record.documents.map((d) => ({ ...d, name: 'reviewed.pdf', status: 'ok' as const })) },
  };
}

async function desk(backend: Partial<OpeningBackend> = {}, lastRun = false) {
  const loaded = await reviewFile();
  const asked: string[] = [];
  const ws = new Workspace(
    fakeBackend({
      docInfo: async (path) => {
        asked.push(path);
        if (path.includes('torn')) throw new Error('Could not open this PDF (not a PDF file, or the file is damaged).');
        return docInfo(path);
      },
      scan: async () => [hit('ssn', 0.9)],
    }),
    memoryStorage(),
  );
  const saves: [string[], boolean][] = [];
  const keeper = new ReviewKeeper(ws, {
    // The review in progress, kept from the last run, is the review file's.
    loadReview: async (path) => (path === REVIEW || (path === undefined && lastRun) ? loaded : null),
    saveReview: async (review, path, startNew = false) => {
      saves.push([review.documents.map((d) => d.path), startNew]);
      return { path, saved: 'now' };
    },
    recentReviews: async () => [],
    pickReviewFile: async () => null,
  });
  const frame = new PageFrame();
  const opening = new FileOpening(ws, keeper, frame, {
    pickPdfs: async () => ['/m/picked.pdf'],
    samplePdf: async () => '/tmp/Quillmarch sample.pdf',
    ...backend,
  });
  return { ws, keeper, frame, opening, asked, saves };
}

describe('files coming in', () => {
  test('a review among dropped files opens first and the PDFs join it; other files are ignored', async () => {
    const { ws, frame, opening } = await desk();
    frame.dragging = true;
    opening.drop(['/m/notes.txt', '/m/extra.PDF', REVIEW, '/m/photo.jpg']);
    expect(frame.dragging).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(ws.documents.list.map((d) => [d.path, d.marks.length])).toEqual([
      ['/m/reviewed.pdf', 1],
      ['/m/extra.PDF', 0],
    ]);
  });

  test('files given at start open like a drop, a damaged one named in the error bar', async () => {
    const { ws, opening, asked } = await desk();
    await opening.open(['/m/a.pdf', '/m/torn.pdf', '/m/b.pdf']);
    expect(asked).toEqual(['/m/a.pdf', '/m/torn.pdf', '/m/b.pdf']);
    expect(ws.documents.list.map((d) => d.name)).toEqual(['a.pdf', 'b.pdf']);
    expect(ws.notices.error).toBe('torn.pdf: Could not open this PDF (not a PDF file, or the file is damaged).');
  });

  test('the sample opens, is shown on the Redact tab and is scanned at once', async () => {
    const { ws, frame, opening } = await desk();
    await opening.pick();
    frame.tab = 'bates';
    await opening.sample();
    expect(ws.documents.doc?.name).toBe('Quillmarch sample.pdf');
    expect(frame.tab).toBe('find');
    expect(ws.documents.doc?.marks.map((m) => m.kind)).toEqual(['ssn']);
    expect(ws.documents.list[0].marks).toEqual([]); // the picked file is not scanned
  });

  test('a file dialog or sample that fails says why', async () => {
    const { ws, opening } = await desk({
      pickPdfs: async () => Promise.reject(new Error('The file dialog could not be shown.')),
      samplePdf: async () => Promise.reject(new Error('Cannot write /tmp/Quillmarch sample.pdf: No space left on device (os error 28)')),
    });
    await opening.pick();
    expect(ws.notices.error).toBe('The file dialog could not be shown.');
    await opening.sample();
    expect(ws.notices.error).toBe('Cannot write /tmp/Quillmarch sample.pdf: No space left on device (os error 28)');
    expect(ws.documents.list).toEqual([]);
  });
});

describe('files given to the program at start', () => {
  test('join the review in progress, with a note offering a new review of them alone', async () => {
    const { ws, keeper, opening, saves } = await desk({}, true);
    await keeper.lookForReview();
    await opening.launched(['/m/launched.pdf']);
    expect(ws.documents.list.map((d) => [d.name, d.marks.length])).toEqual([
      ['reviewed.pdf', 1],
      ['launched.pdf', 0],
    ]);
    expect(ws.documents.doc?.name).toBe('launched.pdf');
    expect(ws.notices.note?.text).toMatch(/^1 file added to your review in progress \(1 file · 2 pages · 1 redaction · saved /);
    expect(ws.notices.note?.action?.label).toBe('Start a new review instead');

    ws.scanner.terms = 'Acme';
    await ws.notices.act();
    expect(ws.documents.list.map((d) => d.name)).toEqual(['launched.pdf']);
    expect(ws.scanner.terms).toBe('');
    // The review in progress was saved as it was before the file joined,
    // then the new one in its place, which keeps the old among the recent
    // reviews.
    expect(saves).toEqual([
      [['/m/reviewed.pdf'], false],
      [['/m/launched.pdf'], true],
    ]);
  });

  test('a joined file the user has worked on stays in the review kept', async () => {
    const { ws, keeper, opening, saves } = await desk({}, true);
    await keeper.lookForReview();
    await opening.launched(['/m/launched.pdf']);
    ws.marks.add(0, [rect], 'manual');
    await ws.notices.act();
    expect(saves[0]).toEqual([['/m/reviewed.pdf', '/m/launched.pdf'], false]);
    expect(ws.documents.list.map((d) => [d.name, d.marks.length])).toEqual([['launched.pdf', 0]]);
  });

  test('with no review in progress, simply open', async () => {
    const { ws, keeper, opening } = await desk();
    await keeper.lookForReview();
    await opening.launched(['/m/launched.pdf']);
    expect(ws.documents.list.map((d) => d.name)).toEqual(['launched.pdf']);
    expect(ws.notices.note).toBeNull();
  });

  test('a file already in the review is not added twice, and the note says so', async () => {
    const { ws, keeper, opening } = await desk({}, true);
    await keeper.lookForReview();
    await opening.launched(['/m/reviewed.pdf']);
    expect(ws.documents.list.map((d) => d.marks.length)).toEqual([1]);
    expect(ws.notices.note?.text).toMatch(/^The file is already in your review in progress/);
  });
});
