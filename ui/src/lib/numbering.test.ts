import { describe, expect, test } from 'vitest';
import { rangeText, reportRange } from './bates';
import { productionJob } from './job';
import { docInfo, fakeBackend, memoryStorage } from './testing/fakes';
import type { Report } from './types';
import { bucketCount } from './vocabulary';
import { Workspace } from './workspace.svelte';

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
    const ws = new Workspace(fakeBackend(), memoryStorage());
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
    const ws = new Workspace(fakeBackend(), memoryStorage());
    Object.assign(ws.numbering.prefs, typed);
    const { prefix, suffix } = productionJob(ws).bates;
    expect(ws.numbering.label(1)).toBe(label);
    expect(`${prefix}000001${suffix}`).toBe(label);
  });

  test('every range shows one label for one page and first – last for more', async () => {
    const ws = new Workspace(fakeBackend({ docInfo: async (p) => docInfo(p, p === '/one.pdf' ? 1 : 3) }), memoryStorage());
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
    const ws = new Workspace(fakeBackend(), memoryStorage());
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
