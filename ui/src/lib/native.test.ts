import { afterEach, describe, expect, test, vi } from 'vitest';
import { onWindowClosing } from './native';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('the window closing', () => {
  test('the shell waits for every handler, also past one that fails, and is never refused', async () => {
    vi.stubGlobal('window', { __quillmarchShell: { ipc: 'ipc://localhost' } });
    const called: string[] = [];
    let release = () => {};
    const slow = new Promise<void>((resolve) => (release = resolve));
    const stops = [
      onWindowClosing(async () => {
        await slow;
        called.push('slow');
      }),
      onWindowClosing(() => {
        throw new Error('the save failed');
      }),
      onWindowClosing(() => Promise.reject(new Error('the save was refused'))),
      onWindowClosing(() => void called.push('quick')),
    ];
    try {
      let settled = false;
      const closing = window.__quillmarchClosing!().then(() => (settled = true));
      await new Promise((resolve) => setTimeout(resolve, 10));
      expect([settled, called]).toEqual([false, ['quick']]);
      release();
      await closing;
      expect(called).toEqual(['quick', 'slow']);

      // A handler taken back is not called again.
      stops[3]();
      called.length = 0;
      await window.__quillmarchClosing!();
      expect(called).toEqual(['slow']);
    } finally {
      for (const stop of stops) stop();
    }
  });

  test('outside the shell nothing is offered to it', () => {
    vi.stubGlobal('window', {});
    const stop = onWindowClosing(() => {});
    expect(window.__quillmarchClosing).toBeUndefined();
    stop();
  });
});
