import { describe, expect, test } from 'vitest';
import { PageFrame } from './frame.svelte';
import { memoryStorage } from './testing/fakes';

describe('the zoom', () => {
  test('is kept for the next run', () => {
    const storage = memoryStorage();
    new PageFrame(storage).zoom = 1.6;
    expect(new PageFrame(storage).zoom).toBe(1.6);
  });

  test.each([
    ['beyond the largest zoom', '{"zoom":40}'],
    ['below the smallest', '{"zoom":0.01}'],
    ['not a number', '{"zoom":"2"}'],
    ['damaged', '{"zoom":'],
  ])('kept %s starts at 1', (_, text) => {
    expect(new PageFrame(memoryStorage({ viewer: text })).zoom).toBe(1);
  });
});
