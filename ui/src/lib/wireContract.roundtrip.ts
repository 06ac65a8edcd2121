// The page's own records, made by its own code, read by the real backend,
// and the backend's answers read back by the page. Each rule the two share
// (numbering limits, stamp positions, kinds, review members) is probed at
// its edges, so a rule changed on one side only fails here.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { batesNumberRules, labelRange, stampPositions } from './bates';
import { restoreReview, reviewOf, type LoadedReview } from './review';
import { fakeBackend, memoryStorage } from './testing/fakes';
import { headlessBackend, type HeadlessBackend } from './testing/headless.mjs';
import type { Bates, DocInfo, Hit, Job, Report, Settings } from './types';
import { kindName } from './vocabulary';
import { scanKinds, SEARCH_TERM_KIND } from './wire';
import { productionJob } from './job';
import { Workspace } from './workspace.svelte';

let backend: HeadlessBackend;
let sample = '';

function value<T>(command: string, args?: object): T {
  const answer = backend.call(command, args);
  if (!answer.ok) throw new Error(`${command}: ${answer.error}`);
  return answer.value as T;
}

// A workspace on the real backend's answers, holding the sample document.
async function workspace(): Promise<Workspace> {
  const ws = new Workspace(
    fakeBackend({
      docInfo: async (path) => value<DocInfo>('doc_info', { path }),
      scan: async (path, kinds, terms) => value<Hit[]>('scan', { path, kinds, terms }),
      outputRoot: async () => `${backend.home}/out`,
    }),
    memoryStorage(),
  );
  ws.output.root = `${backend.home}/out`;
  await ws.documents.add([sample]);
  return ws;
}

beforeAll(() => {
  backend = headlessBackend();
  sample = value<string>('sample_pdf');
});

afterAll(() => backend?.close());

describe('the kinds', () => {
  test('the backend scans for exactly the kinds the page offers and names', () => {
    const offered = value<Settings>('settings').kinds;
    expect(offered).toEqual(scanKinds.map((k) => k.kind));
    for (const kind of offered) expect(kindName(kind)).not.toBe(kind);
  });
});

describe('a job the page builds', () => {
  // Typed far past every limit on both sides, then held by the page.
  const hostile = [
    ['above every limit', { prefix: `${'P'.repeat(40)}\u0000`, start: '1e30', digits: '99', suffix: 'S'.repeat(40), size: 1e9, margin: '500', position: 'zz', legend: 'L'.repeat(300) }],
    ['below every limit', { prefix: '', start: -7, digits: '-3', suffix: '', size: '0.5', margin: 1, position: 'tl', legend: '' }],
  ] as const;

  test.each(hostile)('is produced with the labels its preview shows: typed %s', async (_, typed) => {
    const ws = await workspace();
    Object.assign(ws.numbering.prefs, typed);
    ws.marks.add(0, [{ x: 0.1, y: 0.1, w: 0.3, h: 0.05 }], 'manual');
    const job = productionJob(ws);
    const report = value<Report>('produce', { job });
    const pages = ws.documents.list[0].pages.length;
    expect([report.files[0].first, report.files[0].last]).toEqual(labelRange(job.bates, job.bates.start, pages));
    expect(report.files[0].redactions).toBe(1);
  });

  // What the backend says of the job with `bates` in place of the page's
  // numbering and a folder it refuses: a value it accepts leaves the folder
  // as the only fault named.
  async function refusal(bates: Partial<Bates>): Promise<string> {
    const ws = await workspace();
    const job: Job = { ...productionJob(ws), out_dir: 'out\u0000' };
    job.bates = { ...job.bates, ...bates };
    const answer = backend.call('produce', { job });
    expect(answer.ok).toBe(false);
    return answer.error;
  }

  const checked = ['digits', 'size', 'margin'] as const;
  test.each(checked)('%s: the backend takes the page\'s whole range and nothing past it', async (field) => {
    const rule = batesNumberRules[field];
    const step = rule.whole ? 1 : 0.5;
    const accepted = /job `out_dir`/u;
    const refused = new RegExp(`bates \`${field}\``, 'u');
    expect(await refusal({ [field]: rule.min })).toMatch(accepted);
    expect(await refusal({ [field]: rule.max })).toMatch(accepted);
    expect(await refusal({ [field]: rule.min - step })).toMatch(refused);
    expect(await refusal({ [field]: rule.max + step })).toMatch(refused);
  });

  test('the backend numbers from the highest start the page allows', async () => {
    expect(await refusal({ start: batesNumberRules.start.max })).toMatch(/job `out_dir`/u);
  });

  test('the backend stamps at every position the page offers, and only there', async () => {
    for (const position of stampPositions) expect(await refusal({ position })).toMatch(/job `out_dir`/u);
    expect(await refusal({ position: 'cc' })).toMatch(/bates `position`/u);
  });
});

describe('a review the page keeps', () => {
  async function worked(): Promise<Workspace> {
    const ws = await workspace();
    ws.scanner.kinds = scanKinds.map((k) => k.kind);
    ws.scanner.terms = 'Quillmarch\nre:\\d{3}';
    await ws.scanner.scan();
    ws.marks.add(0, [{ x: 0.2, y: 0.3, w: 0.1, h: 0.02 }], 'manual');
    const word = ws.marks.add(0, [{ x: 0.5, y: 0.5, w: 0.1, h: 0.02 }], 'word', 'Hartwell – ü')!;
    ws.marks.update(word.id, { on: false });
    Object.assign(ws.numbering.prefs, { prefix: 'ACME-', start: 41, digits: 12, position: 'tc', size: 24, margin: 4, legend: 'Confidential' });
    ws.output.prefs = { ...ws.output.prefs, nameByBates: false, dpi: 300, loadFiles: true };
    return ws;
  }

  test('comes back from the backend as it was sent', async () => {
    const ws = await worked();
    const record = reviewOf(ws);
    const sources = new Set(record.documents[0].marks.map((m) => m.source));
    expect(sources).toEqual(new Set(['manual', 'word', 'auto']));
    expect(record.documents[0].marks.some((m) => m.kind === SEARCH_TERM_KIND)).toBe(true);

    const path = `${backend.home}/kept.quillmarch`;
    value('save_review', { review: record, path });
    const loaded = value<LoadedReview>('load_review', { path });
    expect(loaded.review.documents.map((d) => d.status)).toEqual(['ok']);

    const back = await workspace();
    restoreReview(back, loaded);
    expect(reviewOf(back)).toEqual(record);
  });

  test.each([
    ['a kind the backend does not scan for', (r: ReturnType<typeof reviewOf>) => r.redact.kinds.push('nope'), /redact `kinds`/u],
    ['a mark source the backend does not know', (r: ReturnType<typeof reviewOf>) => Object.assign(r.documents[0].marks[0], { source: 'lasso' }), /`source`/u],
    ['a digit count past the limit', (r: ReturnType<typeof reviewOf>) => (r.bates.digits = batesNumberRules.digits.max + 1), /bates `digits`/u],
  ])('is refused with %s', async (_, spoil, named) => {
    const record = reviewOf(await worked());
    spoil(record);
    const answer = backend.call('save_review', { review: record, path: `${backend.home}/spoilt.quillmarch` });
    expect(answer.ok).toBe(false);
    expect(answer.error).toMatch(named);
  });
});
