import { describe, expect, test } from 'vitest';
import { docInfo } from './testing/fakes';
import { PRODUCTION_CANCELLED } from './messages';
import { Production, type ProducedDoc, type ProductionBackend } from './production.svelte';
import type { Job, ProgressEvent, Report } from './types';

const job = {} as Job;
const report: Report = { folder: '/out/P1', created: '', files: [], log: '', redaction_log: '', pages: 3 };
const docs: ProducedDoc[] = ['/m/a.pdf', '/m/b.pdf', '/m/c.pdf'].map((path) => ({
  path,
  name: path.slice(3),
  sha256: `sha of ${path}`,
}));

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
    cancel: async () => {
      asked.push('cancel');
      return null;
    },
    docInfo: async (path) => docInfo(path),
    onProgress: (handler) => {
      listeners.add(handler);
      return () => listeners.delete(handler);
    },
    ...overrides,
  };
  return {
    production: new Production(backend),
    finish: (r: Report) => finish(r),
    fail: (message: string) => fail(new Error(message)),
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

  test.each([
    ['a message naming a document is kept', 'b.pdf, page 3: the PDF engine stopped responding.', {}, 'b.pdf, page 3: the PDF engine stopped responding.'],
    ['an unnamed one gets the name of the file that no longer opens', 'Could not open this PDF (No such file or directory (os error 2)).', { missing: '/m/b.pdf' }, 'b.pdf: Could not open this PDF (No such file or directory (os error 2)).'],
    ['an unnamed one gets the name of the file whose bytes changed', 'Could not open this PDF (not a PDF file, or the file is damaged).', { changed: '/m/c.pdf' }, 'c.pdf: Could not open this PDF (not a PDF file, or the file is damaged).'],
    ['one about no document is kept as it is', 'Cannot create the output folder /out/P1: Permission denied (os error 13)', {}, 'Cannot create the output folder /out/P1: Permission denied (os error 13)'],
  ])('a failure: %s', async (_, message, files: { missing?: string; changed?: string }, shown) => {
    const d = desktop({
      docInfo: async (path) => {
        if (path === files.missing) throw new Error('gone');
        return { ...docInfo(path), sha256: path === files.changed ? 'other' : `sha of ${path}` };
      },
    });
    const running = d.production.run(job, docs);
    d.fail(message);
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
    d.fail(PRODUCTION_CANCELLED);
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

  test.each([
    ['a failure racing the stop is shown as a failure', true, 'a.pdf, page 1: the PDF engine stopped unexpectedly (SIGSEGV)', 'confirm'],
    ['a cancel nobody asked for is shown as a failure', false, PRODUCTION_CANCELLED, 'confirm'],
    ['a stop asked for reads as cancelled', true, PRODUCTION_CANCELLED, 'cancelled'],
  ])('%s', async (_, stopAsked, message, phase) => {
    const d = desktop();
    const running = d.production.run(job, docs);
    if (stopAsked) await d.production.cancel();
    d.fail(message);
    await running;
    await settle();
    expect(d.production.phase).toBe(phase);
    expect(d.production.error).toBe(phase === 'cancelled' ? '' : message);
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
