import { describe, expect, test } from 'vitest';
import { commandErrorOf } from './commandError';
import { Production, type ProducedDoc, type ProductionBackend } from './production.svelte';
import type { Job, ProgressEvent, Report, Repeat } from './types';
import { PRODUCTION_CANCELLED } from './wire';

const job = {} as Job;
const report: Report = { folder: '/out/P1', created: '', files: [], log: '', redaction_log: '', pages: 3 };
const docs: ProducedDoc[] = ['/m/a.pdf', '/m/b.pdf', '/m/c.pdf'].map((path) => ({ path, name: path.slice(3) }));

// Failed calls' bodies as the backend writes them.
const cancelled = JSON.stringify({ kind: 'cancelled', message: PRODUCTION_CANCELLED });
const failure = (message: string, where: { doc?: number; path?: string } = {}, kind = 'source_unreadable') =>
  JSON.stringify({ kind, message, ...where });

// A production the test ends by hand, and a backend around it that records
// progress listeners and cancel requests.
function desktop(overrides: Partial<ProductionBackend> = {}) {
  let finish!: (report: Report) => void;
  let fail!: (error: Error) => void;
  const listeners = new Set<(event: ProgressEvent) => void>();
  const asked: string[] = [];
  const backend: ProductionBackend = {
    produce: () =>
      new Promise<Report>((resolve, reject) => {
        finish = resolve;
        fail = reject;
      }),
    findRepeats: async () => [],
    cancel: async () => {
      asked.push('cancel');
      return null;
    },
    onProgress: (handler) => {
      listeners.add(handler);
      return () => listeners.delete(handler);
    },
    ...overrides,
  };
  return {
    production: new Production(backend),
    finish: (r: Report) => finish(r),
    // The rejection the bridge makes of a failed call's body.
    fail: (body: string) => fail(commandErrorOf(400, body)),
    progress: (event: ProgressEvent) => listeners.forEach((l) => l(event)),
    listeners,
    asked,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('a production run', () => {
  test('runs with progress to its report, then stops listening', async () => {
    const d = desktop();
    const running = d.production.run(job, docs);
    expect(d.production.phase).toBe('running');
    d.progress({ file: 0, files: 3, page: 2, pages: 9 });
    expect(d.production.progress).toEqual({ file: 0, files: 3, page: 2, pages: 9 });
    expect(await d.production.run(job, docs)).toBeNull(); // a second press while running
    d.finish(report);
    expect(await running).toBe(report);
    expect([d.production.phase, d.production.report, d.listeners.size]).toEqual(['done', report, 0]);
  });

  const unreadable = 'Could not open this PDF (No such file or directory (os error 2)).';
  test.each([
    ['a message naming its document is kept', failure('b.pdf, page 3: the PDF engine stopped responding.', { doc: 1, path: '/m/b.pdf' }, 'engine_lost'), 'b.pdf, page 3: the PDF engine stopped responding.'],
    ['an unnamed one gets the name of the document it is about', failure(unreadable, { doc: 1, path: '/m/b.pdf' }), `b.pdf: ${unreadable}`],
    ['a changed file is named by its index alone', failure('The file changed since it was opened.', { doc: 2 }, 'source_changed'), 'c.pdf: The file changed since it was opened.'],
    ['or by its path alone', failure(unreadable, { path: '/m/a.pdf' }), `a.pdf: ${unreadable}`],
    ['an index that disagrees with the path yields to the path', failure(unreadable, { doc: 0, path: '/m/c.pdf' }), `c.pdf: ${unreadable}`],
    ['an index past the job names nothing', failure(unreadable, { doc: 3 }), unreadable],
    ['a path outside the job names nothing', failure(unreadable, { path: '/elsewhere/a.pdf' }), unreadable],
    ['one about no document is kept as it is', failure('Cannot create the output folder /out/P1: Permission denied (os error 13)', {}, 'io'), 'Cannot create the output folder /out/P1: Permission denied (os error 13)'],
    ['the message alone is kept as it is', JSON.stringify(unreadable), unreadable],
  ])('a failure: %s', async (_, body, shown) => {
    const d = desktop();
    const running = d.production.run(job, docs);
    d.fail(body);
    expect(await running).toBeNull();
    expect([d.production.phase, d.production.error]).toEqual(['confirm', shown]);
  });
});

describe('cancelling a production', () => {
  test('stops, then says it was cancelled once the backend answers so', async () => {
    const d = desktop();
    const running = d.production.run(job, docs);
    await d.production.cancel();
    expect([d.production.phase, d.asked]).toEqual(['stopping', ['cancel']]);
    await d.production.cancel(); // pressed again while stopping
    expect(d.asked).toEqual(['cancel']);
    d.fail(cancelled);
    await running;
    expect([d.production.phase, d.production.error, d.listeners.size]).toEqual(['cancelled', '', 0]);
  });

  test('a cancel the backend refuses leaves it running to its end, saying why', async () => {
    const d = desktop({ cancel: async () => Promise.reject(new Error('Unknown command cancel_production')) });
    const running = d.production.run(job, docs);
    await d.production.cancel();
    expect(d.production.phase).toBe('running');
    expect(d.production.error).toBe('The production could not be stopped: Unknown command cancel_production');
    d.finish(report);
    await running;
    expect([d.production.phase, d.production.error]).toEqual(['done', '']);
  });

  const sigsegv = 'a.pdf, page 1: the PDF engine stopped unexpectedly (SIGSEGV)';
  test.each([
    ['a failure racing the stop is shown as a failure', true, failure(sigsegv, { doc: 0 }, 'engine_lost'), sigsegv],
    ['a cancel nobody asked for is shown as a failure', false, cancelled, PRODUCTION_CANCELLED],
    ['the cancel text of another kind is a failure', true, failure(PRODUCTION_CANCELLED, {}, 'internal'), PRODUCTION_CANCELLED],
    ['a stop asked for reads as cancelled', true, cancelled, ''],
    ['whatever a cancel says', true, JSON.stringify({ kind: 'cancelled', message: 'Stopped.' }), ''],
  ])('%s', async (_, stopAsked, body, shown) => {
    const d = desktop();
    const running = d.production.run(job, docs);
    if (stopAsked) await d.production.cancel();
    d.fail(body);
    await running;
    await settle();
    expect(d.production.phase).toBe(shown === '' ? 'cancelled' : 'confirm');
    expect(d.production.error).toBe(shown);
  });

  test('nothing to cancel before it runs or after it is done', async () => {
    const d = desktop();
    await d.production.cancel();
    const running = d.production.run(job, docs);
    d.finish(report);
    await running;
    await d.production.cancel();
    expect([d.production.phase, d.asked]).toEqual(['done', []]);
  });
});

describe('a production refused for repeats', () => {
  const repeat: Repeat = {
    text: '123-45-6789',
    doc: 0,
    page: 0,
    at_doc: 1,
    at_page: 2,
    rects: [{ x: 0.1, y: 0.2, w: 0.3, h: 0.02 }],
  };
  const refusal = failure('123-45-6789 is redacted on page 1 of a.pdf but not on page 3 of b.pdf', {}, 'unredacted_repeats');

  test('lists the places for the user to choose, and clears them on the next run', async () => {
    const d = desktop({ findRepeats: async () => [repeat] });
    const running = d.production.run(job, docs);
    d.fail(refusal);
    expect(await running).toBeNull();
    expect(d.production.phase).toBe('confirm');
    expect(d.production.repeats).toEqual([repeat]);
    expect(d.production.error).toBe('');

    const again = d.production.run(job, docs);
    expect(d.production.repeats).toEqual([]);
    d.finish(report);
    expect(await again).toBe(report);
  });

  test('shows the refusal itself when the places cannot be listed', async () => {
    for (const findRepeats of [async () => [], async () => Promise.reject(new Error('engine lost'))]) {
      const d = desktop({ findRepeats });
      const running = d.production.run(job, docs);
      d.fail(refusal);
      await running;
      expect(d.production.repeats).toEqual([]);
      expect(d.production.error).toBe('123-45-6789 is redacted on page 1 of a.pdf but not on page 3 of b.pdf');
    }
  });
});
