import { describe, expect, test } from 'vitest';
import { repeatLines, repeatMarks, repeatText } from './repeats';
import type { Repeat } from './types';

const docs = [{ name: 'twice.pdf' }, { name: 'other.pdf' }];
const at = (doc: number, page: number, at_doc: number, at_page: number): Repeat => ({
  text: '123-45-6789',
  doc,
  page,
  at_doc,
  at_page,
  rects: [{ x: 0.1, y: 0.2, w: 0.3, h: 0.02 }],
});

describe('repeats', () => {
  test('are told as the backend tells them', () => {
    const cases: [Repeat, string][] = [
      [at(0, 0, 0, 1), '123-45-6789 is redacted on page 1 of twice.pdf but not on page 2'],
      [at(0, 0, 1, 4), '123-45-6789 is redacted on page 1 of twice.pdf but not on page 5 of other.pdf'],
      [at(1, 2, 1, 2), '123-45-6789 is redacted on page 3 of other.pdf but not at another place on that page'],
    ];
    for (const [repeat, text] of cases) expect(repeatText(repeat, docs)).toBe(text);
  });

  test('are listed once a page, with how often', () => {
    const lines = repeatLines([at(0, 0, 0, 1), at(0, 0, 1, 4), at(0, 0, 0, 1), at(0, 0, 0, 1)], docs);
    expect(lines).toEqual([
      '123-45-6789 is redacted on page 1 of twice.pdf but not on page 2 (3 times)',
      '123-45-6789 is redacted on page 1 of twice.pdf but not on page 5 of other.pdf',
    ]);
  });

  test('become marks where they are left readable, without places that have no rectangle', () => {
    const none = { ...at(0, 0, 1, 1), rects: [] };
    const marks = repeatMarks([at(0, 0, 1, 4), none]);
    expect(marks).toEqual([{ doc: 1, page: 4, rects: [{ x: 0.1, y: 0.2, w: 0.3, h: 0.02 }], text: '123-45-6789' }]);
  });
});
