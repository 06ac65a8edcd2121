import { describe, expect, it } from 'vitest';
import { coverText, StampCoverage, type CoverBackend } from './stampCover.svelte';
import { batesDefaults } from './vocabulary';
import { normaliseBates } from './bates';
import type { StampCover } from './types';

const bates = normaliseBates({ ...batesDefaults, enabled: true });

describe('coverText', () => {
  it.each([
    [[], ''],
    [[{ name: 'a.pdf', pages: [0] }], 'The number covers content on 1 page: a.pdf p. 1'],
    [
      [
        { name: 'a.pdf', pages: [0, 1] },
        { name: 'b.pdf', pages: [3] },
      ],
      'The number covers content on 3 pages: a.pdf p. 1, 2; b.pdf p. 4',
    ],
    [
      [{ name: 'long.pdf', pages: Array.from({ length: 15 }, (_, i) => i) }],
      'The number covers content on 15 pages: long.pdf p. 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 and 3 more',
    ],
  ])('names the pages (%#)', (covered, text) => {
    expect(coverText('number', covered)).toBe(text);
  });
});

describe('StampCoverage', () => {
  it('gathers the covered pages of every document and keeps only the newest check', async () => {
    const answers: Record<string, StampCover> = {
      '/a.pdf': { number: [0, 2], legend: [] },
      '/b.pdf': { number: [], legend: [1] },
    };
    const asked: [string, number, boolean][] = [];
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const backend: CoverBackend = {
      async stampCover(path, _bates, number, margin) {
        asked.push([path, number, margin]);
        if (path === '/slow.pdf') await gate;
        return answers[path] ?? { number: [9], legend: [9] };
      },
    };
    const coverage = new StampCoverage(backend);
    const stale = coverage.check([{ path: '/slow.pdf', name: 'slow.pdf', firstNumber: 1 }], bates, false);
    await coverage.check(
      [
        { path: '/a.pdf', name: 'a.pdf', firstNumber: 1 },
        { path: '/b.pdf', name: 'b.pdf', firstNumber: 4 },
      ],
      bates,
      true,
    );
    release();
    await stale;
    expect(asked).toContainEqual(['/b.pdf', 4, true]);
    expect(coverage.warnings).toEqual([
      'The number covers content on 2 pages: a.pdf p. 1, 3',
      'The legend covers content on 1 page: b.pdf p. 2',
    ]);
    expect(coverage.checking).toBe(false);
  });

  it('covers nothing while numbering is off, and says why a check failed', async () => {
    const coverage = new StampCoverage({
      stampCover: () => Promise.reject(new Error('engine lost')),
    });
    await coverage.check([{ path: '/a.pdf', name: 'a.pdf', firstNumber: 1 }], { ...bates, enabled: false }, false);
    expect(coverage.warnings).toEqual([]);
    await coverage.check([{ path: '/a.pdf', name: 'a.pdf', firstNumber: 1 }], bates, false);
    expect(coverage.warnings).toEqual([]);
    expect(coverage.error).toMatch(/^Could not check what the stamps cover: .*engine lost/);
  });
});
