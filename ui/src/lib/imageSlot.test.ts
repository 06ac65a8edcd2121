import { describe, expect, test } from 'vitest';
import { ImageSlot } from './imageSlot';

function slot() {
  const released: string[] = [];
  return { slot: new ImageSlot((url) => released.push(url)), released };
}

describe('a page image slot', () => {
  test.each([
    ['in order: each newer image replaces the last', [1, 2], 'b', ['a']],
    ['a small image answering after the large one is dropped', [2, 1], 'b', ['a']],
    ['three answers, the middle one last', [1, 3, 2], 'c', ['a', 'b']],
  ])('%s', (_, order, shown, released) => {
    const { slot: s, released: gone } = slot();
    const urls: Record<number, string> = { 1: 'a', 2: 'b', 3: 'c' };
    for (let i = 0; i < order.length; i++) s.ask();
    for (const tag of order) s.answer(tag, urls[tag]);
    expect(s.shown).toBe(shown);
    expect(gone.sort()).toEqual(released);
  });

  test('an answer after the page went away is released, and so is the image shown', () => {
    const { slot: s, released } = slot();
    const first = s.ask();
    const second = s.ask();
    expect(s.answer(first, 'a')).toBe(true);
    s.close();
    expect(s.answer(second, 'b')).toBe(false);
    expect(released).toEqual(['a', 'b']);
    expect(s.shown).toBeNull();
  });
});
