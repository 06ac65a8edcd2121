import { describe, expect, test } from 'vitest';
import { hitContext } from './hitContext';
import type { Word } from './types';

// One line of words, each 0.1 wide, side by side.
function line(text: string, y = 0.1): Word[] {
  return text.split(' ').map((t, i) => ({ t, r: { x: i * 0.1, y, w: 0.09, h: 0.02 } }));
}
const over = (from: number, to: number, y = 0.1) => ({ x: from * 0.1, y, w: (to - from) * 0.1 - 0.01, h: 0.02 });

describe('the words around a hit', () => {
  const words = line('one two three Client: Jane Example, jane@example.com Account No: 12345678 end');

  test.each([
    ['a whole word in the middle', '12345678', [over(9, 10)], { before: 'Example, jane@example.com Account No: ', after: ' end' }],
    ['two words, the comma kept after them', 'Jane Example', [over(4, 6)], { before: 'one two three Client: ', after: ', jane@example.com Account No: 12345678' }],
    ['part of a word keeps the rest of it on each side', 'example', [over(6, 7)], { before: 'three Client: Jane Example, jane@', after: '.com Account No: 12345678 end' }],
    ['the first word has nothing before it', 'one', [over(0, 1)], { before: '', after: ' two three Client: Jane' }],
    ['a hit text not found in its words is shown between them', 'zzz', [over(1, 2)], { before: 'one ', after: ' three Client: Jane Example,' }],
  ])('%s', (_, text, rects, context) => {
    expect(hitContext(words, text, rects)).toEqual(context);
  });

  test('a hit over two lines takes the words of both', () => {
    const two = [...line('Robin Hartwell of Acme', 0.1), ...line('Holdings signed here', 0.2)];
    expect(hitContext(two, 'Acme Holdings', [over(3, 4, 0.1), over(0, 1, 0.2)])).toEqual({
      before: 'Robin Hartwell of ',
      after: ' signed here',
    });
  });

  test('no word under the hit gives no context', () => {
    expect(hitContext(words, 'x', [{ x: 0.5, y: 0.8, w: 0.1, h: 0.02 }])).toBeNull();
    expect(hitContext([], 'x', [over(0, 1)])).toBeNull();
  });
});
