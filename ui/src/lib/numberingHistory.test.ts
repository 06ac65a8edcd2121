import { describe, expect, test } from 'vitest';
import {
  continuation,
  continuationText,
  labelNumber,
  overlaps,
  overlapText,
  producedOn,
} from './numberingHistory';
import type { Bates, Report } from './types';

const doc: Bates = {
  enabled: true,
  prefix: 'DOC',
  start: 1,
  digits: 6,
  suffix: '',
  position: 'br',
  size: 10,
  margin: 18,
  legend: '',
};

// A recorded production of files numbered by these [first, last] labels.
function produced(created: string, ...ranges: [string, string][]): Report {
  return {
    folder: `/out/Production ${created}`,
    created,
    files: ranges.map(([first, last], i) => ({
      source: `/in/${i}.pdf`,
      output: `/out/${first}.pdf`,
      first,
      last,
      pages: 1,
      redactions: 0,
      sha256: '',
    })),
    log: '',
    redaction_log: '',
    pages: ranges.length,
  };
}

const today = new Date(2026, 11, 20);

describe('the number in a recorded label', () => {
  test.each([
    ['DOC000146', 'DOC', '', 146n],
    ['DOC000146-C', 'DOC', '-C', 146n],
    ['146', '', '', 146n],
    ['DOC99999999999999999999', 'DOC', '', 99999999999999999999n], // past what a number holds exactly
    ['DOC000146', 'ABC', '', null], // another prefix
    ['DOC000146-C', 'DOC', '', null], // another suffix
    ['DOC-000146', 'DOC', '', null], // the prefix was DOC-
    ['DOC', 'DOC', '', null], // no number at all
    ['DOC-C', 'DOC', '-C', null],
    ['DOC1 2', 'DOC', '', null],
    ['DOC１２', 'DOC', '', null], // digits of another script are not the stamp's
  ])('%s with prefix %j and suffix %j reads as %s', (label, prefix, suffix, number) => {
    expect(labelNumber(label, prefix, suffix)).toBe(number);
  });
});

describe('continuing the numbering', () => {
  const history = [
    produced('2026-12-14 17:02', ['DOC000100', 'DOC000120'], ['DOC000121', 'DOC000146']),
    produced('2026-12-10 09:00', ['DOC000001', 'DOC000099']),
    produced('2026-12-01 09:00', ['ABC000900', 'ABC000999']), // another prefix
    produced('2026-11-30 09:00', ['DOC000500-X', 'DOC000510-X']), // another suffix
    produced('2026-11-29 09:00'), // no files
  ];

  test.each([
    ['continues after the highest number used', doc, 147],
    ['whatever the start is now', { ...doc, start: 5000 }, 147],
    ['counts only labels with the same suffix', { ...doc, suffix: '-X' }, 511],
    ['says nothing when the start already continues', { ...doc, start: 147 }, null],
    ['says nothing for a prefix never used', { ...doc, prefix: 'NEW' }, null],
  ])('%s', (_, bates, next) => {
    expect(continuation(history, bates)).toBe(next);
  });

  test('continues from the highest number, not the newest production', () => {
    const redone = [produced('2026-12-15 09:00', ['DOC000001', 'DOC000010']), ...history];
    expect(continuation(redone, doc)).toBe(147);
  });

  test('offers nothing past the largest start the field takes', () => {
    expect(continuation([produced('2026-12-14 17:02', ['DOC999999999999999', 'DOC999999999999999'])], doc)).toBeNull();
    expect(continuation([produced('2026-12-14 17:02', ['DOC1', 'DOC999999999999998'])], doc)).toBe(999_999_999_999_999);
  });

  test('with an empty history there is nothing to continue', () => {
    expect(continuation([], doc)).toBeNull();
  });

  test('the button names the label the start would get', () => {
    expect(continuationText(doc, 147)).toBe('Continue from DOC000147');
    expect(continuationText({ ...doc, prefix: 'ACME-', suffix: '-C', digits: 4 }, 12)).toBe('Continue from ACME-0012-C');
  });
});

describe('a range that was already produced', () => {
  const history = [
    produced('2026-12-14 17:02', ['DOC000100', 'DOC000120'], ['DOC000121', 'DOC000146']),
    produced('2025-03-02 08:15', ['DOC000001', 'DOC000010']),
    produced('2026-12-01 09:00', ['ABC000100', 'ABC000146']),
  ];

  test.each([
    ['the whole recorded range inside the chosen one', 90, 100, ['DOC000100–DOC000146 were already produced on 14 Dec']],
    ['only the shared numbers', 140, 20, ['DOC000140–DOC000146 were already produced on 14 Dec']],
    ['a single shared number', 146, 5, ['DOC000146 was already produced on 14 Dec']],
    ['the first number of a production', 95, 6, ['DOC000100 was already produced on 14 Dec']],
    ['none just after', 147, 50, []],
    ['none between two', 11, 89, []],
    [
      'every production it meets, with the year when it is not this one',
      5,
      100,
      ['DOC000100–DOC000104 were already produced on 14 Dec', 'DOC000005–DOC000010 were already produced on 2 Mar 2025'],
    ],
    ['a production of no pages still uses its start', 10, 0, ['DOC000010 was already produced on 2 Mar 2025']],
  ])('%s', (_, start, pages, warnings) => {
    const found = overlaps(history, { ...doc, start }, pages);
    expect(found.map((o) => overlapText(o, today))).toEqual(warnings);
  });

  test('other prefixes and suffixes never overlap', () => {
    expect(overlaps(history, { ...doc, prefix: 'XYZ', start: 1 }, 1000)).toEqual([]);
    expect(overlaps(history, { ...doc, suffix: '-C', start: 1 }, 1000)).toEqual([]);
  });

  test('the shared numbers are written with the digits chosen now', () => {
    const found = overlaps(history, { ...doc, digits: 3, start: 100 }, 2);
    expect(found.map((o) => overlapText(o, today))).toEqual(['DOC100–DOC101 were already produced on 14 Dec']);
  });
});

test.each([
  ['2026-12-14 17:02', '14 Dec'],
  ['2026-01-05 00:00', '5 Jan'],
  ['2025-12-14 17:02', '14 Dec 2025'],
  ['', ''],
  ['yesterday', 'yesterday'],
  ['2026-13-01 00:00', '2026-13-01 00:00'],
])('a production made %j reads as made on %j', (created, shown) => {
  expect(producedOn(created, today)).toBe(shown);
});
