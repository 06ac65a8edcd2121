import { describe, expect, test } from 'vitest';
import { isReadingEvent, normaliseOcr, ocrDefaults, readingLine, readingShare } from './ocr.svelte';
import { docInfo, fakeBackend, memoryStorage } from './testing/fakes';
import type { Word } from './types';
import { Workspace } from './workspace.svelte';
import { productionJob } from './job';

const word: Word = { t: 'Invoice', r: { x: 0.1, y: 0.1, w: 0.1, h: 0.02 } };

describe('reading choices', () => {
  test('a stored choice reads as it will be used', () => {
    const cases: [unknown, string[] | null, typeof ocrDefaults][] = [
      [{}, null, ocrDefaults],
      [{ read: false, language: 'deu', searchable: false }, null, { read: false, language: 'deu', searchable: false }],
      // A model that is no longer installed falls back to English.
      [{ read: true, language: 'fra', searchable: true }, ['eng', 'deu'], ocrDefaults],
      [{ read: true, language: 'deu', searchable: true }, ['eng', 'deu'], { ...ocrDefaults, language: 'deu' }],
      [{ read: 'no', language: 42, searchable: 0 }, null, { read: true, language: 'eng', searchable: true }],
    ];
    for (const [stored, installed, expected] of cases) {
      expect(normaliseOcr({ ...ocrDefaults, ...(stored as object) }, installed)).toEqual(expected);
    }
  });

  test('choices are kept and sent with every reading and with the production', async () => {
    const storage = memoryStorage();
    const asked: unknown[] = [];
    const backend = fakeBackend({
      docInfo: async (path) => docInfo(path, 2, true),
      scan: async (...args) => (asked.push(['scan', ...args]), []),
      pageWords: async (...args) => (asked.push(['page_words', ...args]), [word]),
    });
    const ws = new Workspace(backend, storage);
    await ws.documents.add(['/scans/letter.pdf']);
    ws.ocr.offerLanguages(['deu', 'eng']);
    ws.ocr.set({ language: 'deu', searchable: false });

    await ws.scanner.scan();
    await ws.words.of('/scans/letter.pdf', 1);
    expect(asked).toEqual([
      ['scan', '/scans/letter.pdf', expect.any(Array), [], { ocr: true, language: 'deu' }],
      ['page_words', '/scans/letter.pdf', 1, { ocr: true, language: 'deu' }],
    ]);
    expect(productionJob(ws)).toMatchObject({ ocr: true, ocr_language: 'deu', searchable_scans: false });

    // Words read with another choice are asked for again, not taken from before.
    ws.ocr.set({ read: false });
    await ws.words.of('/scans/letter.pdf', 1);
    expect(asked.at(-1)).toEqual(['page_words', '/scans/letter.pdf', 1, { ocr: false, language: 'deu' }]);
    expect(productionJob(ws)).toMatchObject({ ocr: false });

    const again = new Workspace(backend, storage);
    expect(again.ocr.prefs).toEqual({ read: false, language: 'deu', searchable: false });
  });
});

describe('reading progress', () => {
  test('only well-formed reports are taken', () => {
    const cases: [unknown, boolean][] = [
      [{ path: '/a.pdf', page: 3, pages: 18 }, true],
      [{ path: '/a.pdf', page: 3 }, false],
      [{ path: 7, page: 3, pages: 18 }, false],
      [{ path: '/a.pdf', page: 1.5, pages: 18 }, false],
      [null, false],
      ['Reading', false],
    ];
    for (const [event, taken] of cases) expect(isReadingEvent(event)).toBe(taken);
  });

  test('says how far the reading is, with a bar that never overflows', () => {
    expect(readingLine({ path: '/a.pdf', page: 3, pages: 18 })).toBe('Reading scanned pages: 3 of 18');
    expect(readingShare({ path: '/a.pdf', page: 9, pages: 18 })).toBe(0.5);
    expect(readingShare({ path: '/a.pdf', page: 20, pages: 18 })).toBe(1);
    expect(readingShare({ path: '/a.pdf', page: 0, pages: 0 })).toBe(0);
  });

  test('a document is read by OCR once a page of it was reported or gave words', async () => {
    const ws = new Workspace(
      fakeBackend({
        docInfo: async (path) => docInfo(path, 2, !path.includes('digital')),
        pageWords: async (path) => (path.includes('blank') ? [] : [word]),
      }),
      memoryStorage(),
    );
    await ws.documents.add(['/scan.pdf', '/blank.pdf', '/digital.pdf', '/reported.pdf']);
    for (const path of ['/scan.pdf', '/blank.pdf', '/digital.pdf']) await ws.words.of(path, 0);
    ws.ocr.report({ path: '/reported.pdf', page: 1, pages: 2 });
    expect(ws.ocr.progress).toEqual({ path: '/reported.pdf', page: 1, pages: 2 });

    const read = ['/scan.pdf', '/blank.pdf', '/digital.pdf', '/reported.pdf'].filter((p) => ws.ocr.wasRead(p));
    expect(read).toEqual(['/scan.pdf', '/reported.pdf']);

    // A scan's end clears what it reported.
    await ws.scanner.scan();
    expect(ws.ocr.progress).toBeNull();
  });
});
