// Finding what to redact: the kinds and terms asked for, one scan at a
// time, and the hits of a scan turned into the document's automatic marks.
import type { DocEntry, Mark } from './docEntry.svelte';
import type { Documents } from './documents.svelte';
import type { Marks } from './marks.svelte';
import type { Notices } from './notices.svelte';
import type { OcrSettings, ReadingArgs } from './ocr.svelte';
import type { PageWords } from './pageWords';
import type { Hit } from './types';
import type { UndoRedo } from './undoRedo.svelte';
import { NAME_KIND, namesIn, namesOfTheSet } from './setNames';
import { bucketCount, defaultKinds } from './vocabulary';

export interface ScanBackend {
  // `names`: full names of people found in the set's other documents. Hits
  // always come with their court-filing form, so the switch needs no new scan.
  scan(path: string, kinds: string[], terms: string[], reading: ReadingArgs, names?: string[]): Promise<Hit[]>;
  track(event: string, props?: Record<string, number | boolean>): Promise<unknown>;
}

// What a scan works with and on.
export interface ScanParts {
  documents: Documents;
  undoRedo: UndoRedo;
  marks: Marks;
  words: PageWords;
  ocr: OcrSettings;
  notices: Notices;
}

export const AUTO_ON_CONFIDENCE = 0.75;

// The reason printed on a detected hit; a box that leaves the last digits
// readable has no room for one.
export const HIT_LABEL = 'PII';
export const COURT_LABEL = '';

// The mark in the court filing's form when `on`, else boxed whole; a mark
// without a court form, or edited by hand, stays as it is.
// Names stay unmarked under the rules, which cut only minors' names, to
// initials: the reviewer chooses those.
export function withCourtRules(mark: Mark, on: boolean): Mark {
  if (mark.edited || mark.source !== 'auto') return mark;
  if (mark.kind === NAME_KIND && mark.initials) {
    const proposed = on ? false : (mark.conf ?? 0) >= AUTO_ON_CONFIDENCE;
    return mark.on === proposed ? mark : { ...mark, on: proposed };
  }
  if (!mark.court) return mark;
  if (on) return { ...mark, rects: mark.court.rects, kept: mark.court.kept, label: COURT_LABEL };
  const { kept: _kept, ...whole } = mark;
  return { ...whole, rects: mark.whole ?? mark.rects, label: HIT_LABEL };
}
// The terms field holds one term a line.
export function searchTerms(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((t) => t.trim())
    .filter((t) => t !== '');
}

export class Scanner {
  kinds = $state<string[]>([...defaultKinds]);
  terms = $state('');
  // Court filing rules: numbers keep their last four digits, dates of birth
  // their year, addresses their city and state.
  courtRules = $state(false);
  scanning = $state(false);
  // The names of the set each document's last scan was given.
  #namesGiven = new WeakMap<DocEntry, Set<string>>();

  constructor(
    private backend: ScanBackend,
    private parts: ScanParts,
  ) {}

  // A request while a scan runs is ignored, not queued.
  async scan(doc: DocEntry | undefined = this.parts.documents.doc): Promise<void> {
    if (!doc || this.scanning) return;
    const { undoRedo, words, ocr } = this.parts;
    this.scanning = true;
    try {
      ocr.done();
      // What the document's last scan found it finds again without being told.
      const own = new Set(namesIn(doc, AUTO_ON_CONFIDENCE));
      const names = this.kinds.includes(NAME_KIND)
        ? namesOfTheSet(this.parts.documents.list, doc, AUTO_ON_CONFIDENCE).filter((name) => !own.has(name))
        : [];
      const told = names.length > 0 ? [names] : [];
      const hits = await this.backend.scan(doc.path, [...this.kinds], searchTerms(this.terms), ocr.args(), ...told);
      this.#namesGiven.set(doc, new Set(names));
      undoRedo.remember(doc, 'scan');
      // Earlier automatic marks go, with any change made to them.
      words.forgetContexts(doc.marks.filter((m) => m.source === 'auto'));
      const kept = doc.marks.filter((m) => m.source !== 'auto');
      doc.marks = [...kept, ...hits.map((hit) => this.#markOf(hit))];
      doc.scannedAt = Date.now();
      doc.scanUndone = false;
      void this.backend
        .track('scan_completed', {
          hits: bucketCount(hits.length),
          pages: bucketCount(doc.pages.length),
        })
        .catch(() => null);
    } catch (error) {
      this.parts.notices.fail(error);
    } finally {
      this.scanning = false;
      ocr.done();
    }
  }

  // Changes the proposed boxes of every document's hits not edited by hand.
  setCourtRules(on: boolean): void {
    this.courtRules = on;
    for (const doc of this.parts.documents.list) {
      if (!doc.marks.some((m) => (m.court || m.initials) && !m.edited)) continue;
      doc.marks = doc.marks.map((m) => withCourtRules(m, on));
    }
  }

  // Each document after the previous one has finished. A name found in a
  // later document is a name in the earlier ones too, so those that their
  // scan could not yet be told of are scanned again.
  async scanAll(): Promise<void> {
    const list = () => this.parts.documents.list;
    for (const doc of [...list()]) await this.scan(doc);
    if (!this.kinds.includes(NAME_KIND)) return;
    for (const doc of [...list()]) {
      const known = new Set([...(this.#namesGiven.get(doc) ?? []), ...namesIn(doc, AUTO_ON_CONFIDENCE)]);
      if (namesOfTheSet(list(), doc, AUTO_ON_CONFIDENCE).some((name) => !known.has(name))) await this.scan(doc);
    }
  }

  #markOf(hit: Hit): Mark {
    const mark: Mark = {
      id: this.parts.marks.nextId(),
      page: hit.page,
      rects: hit.whole_rects ?? hit.rects,
      label: hit.kind === 'term' ? this.parts.marks.label : HIT_LABEL,
      source: 'auto',
      text: hit.text,
      on: hit.conf >= AUTO_ON_CONFIDENCE,
      kind: hit.kind,
      conf: hit.conf,
      ...(hit.read_as ? { readAs: hit.read_as } : {}),
      ...(hit.context ? { context: hit.context } : {}),
      ...(hit.initials ? { initials: hit.initials } : {}),
    };
    if (hit.kept !== undefined && hit.whole_rects) {
      mark.court = { rects: hit.rects, kept: hit.kept, shown: hit.shown ?? hit.text };
      mark.whole = hit.whole_rects;
    }
    return withCourtRules(mark, this.courtRules);
  }
}
