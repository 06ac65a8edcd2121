import { expect, test } from 'vitest';
import { lastSegment, progressLine, progressShare } from './progress';

test('the third file of five, page 7 of 20, fills 35 %', () => {
  const event = { file: 2, files: 5, page: 7, pages: 20 };
  expect(progressLine(event)).toBe('File 3 of 5 · page 7 of 20');
  expect(progressShare(event)).toBeCloseTo(0.35);
});

test('before the first event the bar shows a sliver and the line says so', () => {
  expect(progressShare(null)).toBe(0.02);
  expect(progressLine(null)).toBe('Starting…');
});

test.each([
  ['/out/Production 2026-12-14 0930/DOC1-DOC3.pdf', 'DOC1-DOC3.pdf'],
  ['/out/folder/', 'folder'],
  ['plain', 'plain'],
])('the last segment of %s is %s', (path, name) => {
  expect(lastSegment(path)).toBe(name);
});
