// Reading scanned pages: the user's choices, sent with every page_words and
// scan call and with the production job, and what the backend reports of
// the pages it reads.
import { SvelteSet } from 'svelte/reactivity';
import { listen } from './bridge';
import { loadPref, savePref, type KeyValueStore } from './preferences';

export interface OcrPrefs {
  // Pages without a text layer are read by OCR.
  read: boolean;
  // The model they are read with, one of the installed ones.
  language: string;
  // Copied scanned pages get their words as invisible, searchable text.
  searchable: boolean;
}

export const DEFAULT_LANGUAGE = 'eng';
export const ocrDefaults: OcrPrefs = { read: true, language: DEFAULT_LANGUAGE, searchable: true };

// The arguments page_words and scan take.
export interface ReadingArgs {
  ocr: boolean;
  language: string;
}

// The job fields the production takes.
export interface OcrJobFields {
  ocr: boolean;
  ocr_language: string;
  searchable_scans: boolean;
}

// The backend's "ocr-progress" event: after each scanned page it read,
// how many it has read and how many the request reads.
export interface ReadingEvent {
  path: string;
  page: number;
  pages: number;
}

export function isReadingEvent(value: unknown): value is ReadingEvent {
  if (value === null || typeof value !== 'object') return false;
  const { path, page, pages } = value as Record<string, unknown>;
  return typeof path === 'string' && Number.isInteger(page) && Number.isInteger(pages);
}

export function readingLine(event: ReadingEvent): string {
  return `Reading scanned pages: ${event.page} of ${event.pages}`;
}

export function readingShare(event: ReadingEvent): number {
  return event.pages > 0 ? Math.min(1, event.page / event.pages) : 0;
}

// A stored preference as it will be used: a language that no longer names an
// installed model reads as the default, flags as booleans.
export function normaliseOcr(prefs: OcrPrefs, installed: readonly string[] | null): OcrPrefs {
  const language =
    typeof prefs.language === 'string' && (installed === null || installed.includes(prefs.language))
      ? prefs.language
      : DEFAULT_LANGUAGE;
  return { read: prefs.read !== false, language, searchable: prefs.searchable !== false };
}

export class OcrSettings {
  prefs = $state<OcrPrefs>({ ...ocrDefaults });
  // The installed models, once the backend has said; null until then.
  languages = $state<string[] | null>(null);
  // The latest report of the scan or page reading in progress, by path.
  progress = $state<ReadingEvent | null>(null);
  // Documents with pages that were read: their scanned pill says so.
  #read = new SvelteSet<string>();

  constructor(private storage: KeyValueStore | null) {
    this.prefs = normaliseOcr(loadPref(storage, 'ocr', ocrDefaults), null);
  }

  args(): ReadingArgs {
    return { ocr: this.prefs.read, language: this.prefs.language };
  }

  jobFields(): OcrJobFields {
    return {
      ocr: this.prefs.read,
      ocr_language: this.prefs.language,
      searchable_scans: this.prefs.searchable,
    };
  }

  // Changes one choice and keeps it.
  set(change: Partial<OcrPrefs>): void {
    this.prefs = normaliseOcr({ ...this.prefs, ...change }, this.languages);
    savePref(this.storage, 'ocr', this.prefs);
  }

  offerLanguages(installed: string[]): void {
    this.languages = [...installed];
    this.prefs = normaliseOcr(this.prefs, installed.length > 0 ? installed : null);
  }

  // Follows the backend's reports; answers the function that stops.
  watch(): () => void {
    return listen('ocr-progress', (payload) => {
      if (isReadingEvent(payload)) this.report(payload);
    });
  }

  report(event: ReadingEvent): void {
    this.progress = event;
    this.#read.add(event.path);
  }

  // The request that was reading is over.
  done(): void {
    this.progress = null;
  }

  // A document some of whose pages gave words by OCR.
  markRead(path: string): void {
    this.#read.add(path);
  }

  wasRead(path: string): boolean {
    return this.#read.has(path);
  }
}
