import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { reviewOf, type LoadedReview, type ReviewRecord } from './review';
import { AUTOSAVE_DELAY_MS, ReviewKeeper, type ReviewBackend } from './reviewKeeper.svelte';
import { fakeBackend, memoryStorage, rect } from './testing/fakes';
import { Workspace } from './workspace.svelte';

const DEFAULT_FILE = '/home/ana/.config/Quillmarch/review.json';

// A review on disk as load_review answers it: one document with a box.
async function onDisk(path: string, docPath = '/m/old.pdf'): Promise<LoadedReview> {
  const ws = new Workspace(fakeBackend(), memoryStorage());
  await ws.documents.add([docPath]);
  ws.marks.add(0, [rect], 'manual');
  const record = reviewOf(ws);
  return {
    path,
    saved: '2026-12-14T17:02:05.123Z',
    summary: { documents: 1, pages: 2, redactions: 1 },
    review: { ...record, documents: record.documents.map((d) => ({ ...d, name: 'old.pdf', status: 'ok' as const })) },
  };
}

// A backend whose review files are a table; every save is recorded.
function reviewDesk(files: Record<string, LoadedReview | null>, picked: string | null = null) {
  const saves: { path: string; review: ReviewRecord }[] = [];
  // Whether each save started a new review, keeping the one it replaced.
  const fresh: boolean[] = [];
  let recentAsked = 0;
  let failure: string | null = null;
  const backend: ReviewBackend = {
    loadReview: async (path = '') => {
      const found = files[path];
      if (found === undefined) throw new Error(`${path}: not a review file`);
      return found;
    },
    saveReview: async (review, path, startNew = false) => {
      if (failure) throw new Error(failure);
      saves.push({ path, review: JSON.parse(JSON.stringify(review)) });
      fresh.push(startNew);
      return { path: path || DEFAULT_FILE, saved: `save ${saves.length}` };
    },
    recentReviews: async () => {
      recentAsked += 1;
      return [];
    },
    pickReviewFile: async () => picked,
  };
  return { backend, saves, fresh, recentAsked: () => recentAsked, failWith: (message: string | null) => (failure = message) };
}

async function started(files: Record<string, LoadedReview | null>, picked: string | null = null) {
  const desk = reviewDesk(files, picked);
  const ws = new Workspace(fakeBackend(), memoryStorage());
  const keeper = new ReviewKeeper(ws, desk.backend);
  stops.push(keeper.watch());
  flushSync();
  await keeper.lookForReview();
  return { ws, keeper, ...desk };
}

// Lets effects see a change, then the autosave delay pass.
async function settle(ms = AUTOSAVE_DELAY_MS) {
  flushSync();
  await vi.advanceTimersByTimeAsync(ms);
}

const stops: (() => void)[] = [];
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  stops.splice(0).forEach((stop) => stop());
  vi.useRealTimers();
});

describe('the review found at start', () => {
  test('is offered, and nothing is written while the user decides', async () => {
    const last = await onDisk(DEFAULT_FILE);
    const { keeper, saves } = await started({ '': last });
    expect([keeper.offered, keeper.looking]).toEqual([last, false]);
    await settle(5000);
    expect(saves).toEqual([]);
  });

  test.each([
    ['none at all', null],
    ['one of no documents', { summary: {}, review: { documents: [] } } as unknown as LoadedReview],
  ])('with %s, nothing is offered', async (_, found) => {
    const { keeper } = await started({ '': found });
    expect(keeper.offered).toBeNull();
  });

  test('an unusable one is not offered, and its message is shown', async () => {
    const { ws, keeper } = await started({});
    expect(keeper.offered).toBeNull();
    expect(ws.notices.error).toBe(': not a review file');
  });

  test.each([
    ['the review beside the settings', DEFAULT_FILE, ''],
    ['a named review', '/matters/acme/acme.quillmarch', '/matters/acme/acme.quillmarch'],
  ])('continued from %s, changes are saved back to it a moment later', async (_, file, target) => {
    const { ws, keeper, saves } = await started({ '': await onDisk(file) });
    keeper.continueReview();
    expect(ws.documents.list.map((d) => d.marks.length)).toEqual([1]);
    await settle();
    expect(saves).toEqual([]); // brought back is not changed
    ws.marks.add(1, [rect], 'manual');
    await settle(AUTOSAVE_DELAY_MS - 10);
    expect(saves).toEqual([]);
    await settle(10);
    expect(saves.map((s) => [s.path, s.review.documents[0].marks.length])).toEqual([[target, 2]]);
    expect(keeper.saved).toEqual({ path: target || DEFAULT_FILE, saved: 'save 1' });
  });

  test('starting a new one keeps the old until the first change, which goes beside the settings', async () => {
    const { ws, keeper, saves } = await started({ '': await onDisk('/matters/acme/acme.quillmarch') });
    keeper.startNew();
    expect(keeper.offered).toBeNull();
    await settle(5000);
    expect(saves).toEqual([]);
    await ws.documents.add(['/m/new.pdf']);
    await settle();
    expect(saves.map((s) => [s.path, s.review.documents.map((d) => d.path)])).toEqual([['', ['/m/new.pdf']]]);
  });

  test('files opened before the user chose start a new review, and the old one is no longer offered', async () => {
    const desk = reviewDesk({ '': await onDisk(DEFAULT_FILE) });
    const ws = new Workspace(fakeBackend(), memoryStorage());
    const keeper = new ReviewKeeper(ws, desk.backend);
    stops.push(keeper.watch());
    flushSync();
    const looking = keeper.lookForReview(); // answers after the launch files open
    await ws.documents.add(['/m/launched.pdf']);
    flushSync();
    await looking;
    expect(keeper.offered).toBeNull();
    await settle();
    expect(desk.saves.map((s) => s.path)).toEqual(['']);
  });
});

describe('saving as the user works', () => {
  test('changes close together are one save, a change undone before it is none', async () => {
    const { ws, keeper, saves } = await started({ '': null });
    await ws.documents.add(['/m/a.pdf']);
    for (let i = 0; i < 5; i++) {
      ws.marks.add(0, [rect], 'manual');
      await settle(AUTOSAVE_DELAY_MS / 2);
    }
    await settle();
    expect(saves.map((s) => s.review.documents[0].marks.length)).toEqual([5]);
    ws.scanner.terms = 'Acme';
    flushSync();
    ws.scanner.terms = '';
    await settle();
    expect(saves).toHaveLength(1);
    expect(keeper.saveError).toBe('');
  });

  test('every part of the review counts as a change', async () => {
    const { ws, saves } = await started({ '': null });
    await ws.documents.add(['/m/a.pdf']);
    await settle();
    const changes: (() => void)[] = [
      () => (ws.numbering.prefs.prefix = 'X-'),
      () => (ws.scanner.kinds = ['ssn']),
      () => (ws.scanner.terms = 'Acme'),
      () => (ws.output.prefs = { ...ws.output.prefs, dpi: 300 }),
      () => (ws.view.page = 1),
      () => ws.marks.add(0, [rect], 'manual'),
      () => ws.undoRedo.undo(),
    ];
    for (const change of changes) {
      change();
      await settle();
    }
    expect(saves).toHaveLength(1 + changes.length);
  });

  test('a save that fails is reported and made again with the next change', async () => {
    const { ws, keeper, saves, failWith } = await started({ '': null });
    failWith('Cannot write /home/ana/.config/Quillmarch/review.json: No space left on device (os error 28)');
    await ws.documents.add(['/m/a.pdf']);
    await settle();
    expect(keeper.saveError).toMatch(/No space left/);
    failWith(null);
    ws.marks.add(0, [rect], 'manual');
    await settle();
    expect([saves.length, keeper.saveError]).toEqual([1, '']);
  });

  test('a pending save is made at once when the window goes', async () => {
    const { ws, keeper, saves } = await started({ '': null });
    await ws.documents.add(['/m/a.pdf']);
    flushSync();
    await keeper.flush();
    expect(saves).toHaveLength(1);
    await settle(5000);
    expect(saves).toHaveLength(1); // the timer it replaced does nothing more
  });
});

describe('named reviews', () => {
  test('saved as a file, the review is written there at once and follows it from then on', async () => {
    const named = '/matters/acme/acme.quillmarch';
    const { ws, keeper, saves } = await started({ '': null }, named);
    await ws.documents.add(['/m/a.pdf']);
    await settle();
    await keeper.saveAs();
    ws.marks.add(0, [rect], 'manual');
    await settle();
    expect(saves.map((s) => s.path)).toEqual(['', named, named]);
    expect(keeper.target).toBe(named);
  });

  test('a file that cannot be written is said so, and saves go on where they went', async () => {
    const named = '/read-only/acme.quillmarch';
    const { ws, keeper, saves, failWith } = await started({ '': null }, named);
    await ws.documents.add(['/m/a.pdf']);
    await settle();
    failWith(`Cannot write ${named}: Permission denied (os error 13)`);
    await keeper.saveAs();
    expect([ws.notices.error, keeper.saveError, keeper.target]).toEqual([
      `Cannot write ${named}: Permission denied (os error 13)`,
      '',
      '',
    ]);
    failWith(null);
    ws.marks.add(0, [rect], 'manual');
    await settle();
    expect(saves.map((s) => s.path)).toEqual(['', '']);
  });

  test('a picker closed without a choice changes nothing', async () => {
    const { ws, keeper, saves } = await started({ '': null }, null);
    await ws.documents.add(['/m/a.pdf']);
    await settle();
    await keeper.saveAs();
    await keeper.open();
    expect([saves.length, keeper.target, ws.documents.list.length]).toEqual([1, '', 1]);
  });

  test('opening one keeps the work in hand first, then replaces it', async () => {
    const named = '/matters/acme/acme.quillmarch';
    const { ws, keeper, saves } = await started({ '': null, [named]: await onDisk(named, '/matters/acme/old.pdf') }, named);
    await ws.documents.add(['/m/a.pdf']);
    flushSync();
    await keeper.open();
    expect(saves.map((s) => [s.path, s.review.documents[0].path])).toEqual([['', '/m/a.pdf']]);
    expect(ws.documents.list.map((d) => d.path)).toEqual(['/matters/acme/old.pdf']);
    expect(keeper.target).toBe(named);
  });

  test('one that cannot be read leaves the work in hand as it was', async () => {
    const { ws, keeper } = await started({ '': null }, '/m/broken.quillmarch');
    await ws.documents.add(['/m/a.pdf']);
    await keeper.open();
    expect(ws.notices.error).toBe('/m/broken.quillmarch: not a review file');
    expect([ws.documents.list.map((d) => d.path), keeper.target]).toEqual([['/m/a.pdf'], '']);
  });
});

describe('a review never replaced silently', () => {
  test('the first save of a review started anew keeps the one it replaces; later saves do not', async () => {
    const { ws, keeper, fresh } = await started({ '': await onDisk(DEFAULT_FILE) });
    keeper.startNew();
    await ws.documents.add(['/m/new.pdf']);
    await settle();
    ws.marks.add(0, [rect], 'manual');
    await settle();
    expect(fresh).toEqual([true, false]);
  });

  test('a review continued is saved over itself', async () => {
    const { ws, keeper, fresh } = await started({ '': await onDisk(DEFAULT_FILE) });
    keeper.continueReview();
    ws.marks.add(0, [rect], 'manual');
    await settle();
    expect(fresh).toEqual([false]);
  });

  test('files added while the last review is on offer start a new one, keeping the last', async () => {
    const { ws, fresh } = await started({ '': await onDisk(DEFAULT_FILE) });
    await ws.documents.add(['/m/dropped.pdf']);
    await settle();
    expect(fresh).toEqual([true]);
  });

  test('a named review opened in place of the one on offer keeps that one too', async () => {
    const named = '/matters/acme.quillmarch';
    const { keeper, ws, saves, fresh } = await started({ '': await onDisk(DEFAULT_FILE), [named]: await onDisk(named, '/m/acme.pdf') });
    expect(await keeper.openFile(named)).toBe(true);
    ws.marks.add(0, [rect], 'manual');
    await settle();
    expect([saves.map((s) => s.path), fresh]).toEqual([[named], [true]]);
  });

  test('a recent review reopened becomes the review in progress, saved at once beside the settings', async () => {
    const copy = '/home/ana/.config/Quillmarch/Recent reviews/review-20261219-174605123.quillmarch';
    const { ws, keeper, saves, fresh, recentAsked } = await started({ '': null, [copy]: await onDisk(copy, '/m/earlier.pdf') });
    await ws.documents.add(['/m/now.pdf']);
    await settle();
    expect(await keeper.openRecent(copy)).toBe(true);
    expect(ws.documents.list.map((d) => d.path)).toEqual(['/m/earlier.pdf']);
    expect(saves.map((s) => [s.path, s.review.documents.map((d) => d.path)])).toEqual([
      ['', ['/m/now.pdf']],
      ['', ['/m/earlier.pdf']],
    ]);
    expect(fresh).toEqual([true, true]);
    expect(keeper.target).toBe('');
    expect(recentAsked()).toBe(2); // after each save that kept a review among them
  });
});
