import { expect, test } from 'vitest';
import { checkLine, checkShare, isChecking, lastSegment, progressLine, progressShare } from './progress';

test('the third file of five, page 7 of 20, fills 35 %', () => {
  const event = { file: 2, files: 5, page: 7, pages: 20 };
  expect(progressLine(event)).toBe('File 3 of 5 · page 7 of 20');
  expect(progressShare(event)).toBeCloseTo(0.35);
});

test.each([
  [{ checked: 0, checked_pages: 0, check_pages: 40 }, 'Checking produced files: 1 of 8', 0.02],
  [{ checked: 2, checked_pages: 10, check_pages: 40 }, 'Checking produced files: 3 of 8', 0.25],
  [{ checked: 8, checked_pages: 40, check_pages: 40 }, 'Checking produced files: 8 of 8', 1],
])('checking the files (%o) reads %s with its own bar at %f', (check, line, share) => {
  const event = { file: 7, files: 8, page: 147, pages: 147, phase: 'check' as const, ...check };
  expect(isChecking(event)).toBe(true);
  expect(checkLine(event)).toBe(line);
  expect(checkShare(event)).toBeCloseTo(share);
  // The pages' bar stays full meanwhile.
  expect(progressShare(event)).toBe(1);
});

test('a page event is no check', () => {
  expect(isChecking({ file: 0, files: 1, page: 1, pages: 2 })).toBe(false);
  expect(isChecking(null)).toBe(false);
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
