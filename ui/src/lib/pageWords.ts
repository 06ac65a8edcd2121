// Words of pages asked for so far, by path, page and reading choices,
// shared by the word tool and the hit list, and the words around hits.
import type { Mark } from './docEntry.svelte';
import type { Documents } from './documents.svelte';
import { hitContext } from './hitContext';
import type { OcrSettings, ReadingArgs } from './ocr.svelte';
import type { HitContext, Word } from './types';

export interface WordsBackend {
  pageWords(path: string, page: number, reading: ReadingArgs): Promise<Word[]>;
}

export class PageWords {
  // A failed answer is kept as an empty list.
  #words = new Map<string, Promise<Word[]>>();
  #contexts = new Map<number, Promise<HitContext | null>>();

  constructor(
    private backend: WordsBackend,
    private documents: Documents,
    private ocr: OcrSettings,
  ) {
    // Words read from a file as it was are not the words of the file now.
    documents.onChange((change) => {
      if (change.kind === 'removed' || change.kind === 'reopened') this.#forget(change.path);
      else if (change.kind === 'replaced') {
        this.#words.clear();
        this.#contexts.clear();
      }
    });
  }

  of(path: string, page: number): Promise<Word[]> {
    // Words read with other reading choices are other words.
    const reading = this.ocr.args();
    const key = `${path}\n${page}\n${reading.ocr}\n${reading.language}`;
    let words = this.#words.get(key);
    if (!words) {
      words = this.backend
        .pageWords(path, page, reading)
        .then((found) => {
          if (found.length > 0 && this.documents.list.some((d) => d.path === path && d.scanned)) {
            this.ocr.markRead(path);
          }
          return found;
        })
        .catch(() => [] as Word[]);
      this.#words.set(key, words);
    }
    return words;
  }

  // The words around an automatic mark: as the scan gave them, else read
  // from its page's words once.
  contextOf(mark: Mark, path: string): Promise<HitContext | null> {
    if (mark.context) return Promise.resolve(mark.context);
    let context = this.#contexts.get(mark.id);
    if (!context) {
      const { text = '', rects, page } = mark;
      context = this.of(path, page).then((words) => hitContext(words, text, rects));
      this.#contexts.set(mark.id, context);
    }
    return context;
  }

  // Marks that are gone need no words around them.
  forgetContexts(marks: readonly Mark[]): void {
    for (const m of marks) this.#contexts.delete(m.id);
  }

  #forget(path: string): void {
    for (const key of this.#words.keys()) if (key.startsWith(`${path}\n`)) this.#words.delete(key);
  }
}
