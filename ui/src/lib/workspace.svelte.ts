// The whole working set of a production: loaded documents, their marks,
// undo, numbering and output preferences. Every view reads it and changes
// it only through these fields and operations.
import { api } from './api';
import { pickFolder } from './native';
import { browserStorage, loadPref, savePref, type KeyValueStore } from './preferences';
import { batesLabel, labelRange, normaliseBates } from './bates';
import { hitContext } from './hitContext';
import { aboutFile, errorText } from './messages';
import { lastSegment } from './progress';
import { DocEntry, type Mark, type MarkSource } from './docEntry.svelte';
import { OcrSettings, type ReadingArgs } from './ocr.svelte';
import { NAME_KIND, namesIn, namesOfTheSet } from './setNames';
import type { Bates, DocInfo, Hit, HitContext, Job, Rect, Report, Word } from './types';
import {
  batesDefaults,
  bucketCount,
  defaultKinds,
  normaliseOutput,
  outputDefaults,
  type BatesPrefs,
  type OutputPrefs,
} from './vocabulary';

export { DocEntry, type Mark, type MarkSource } from './docEntry.svelte';

// What a change replaced in one document, kept to put it back: an undo
// entry holds the state before the change, a redo entry the state after.
export interface UndoEntry {
  path: string;
  marks: readonly Mark[];
  scannedAt: number | undefined;
  change: 'edit' | 'scan';
}

export interface RevealRequest {
  path: string;
  page: number;
  n: number;
}

// What the workspace asks of the backend and the desktop.
export interface WorkspaceBackend {
  docInfo(path: string): Promise<DocInfo>;
  scan(path: string, kinds: string[], terms: string[], reading: ReadingArgs, names?: string[]): Promise<Hit[]>;
  pageWords(path: string, page: number, reading: ReadingArgs): Promise<Word[]>;
  outputRoot(): Promise<string>;
  setOutputRoot(path: string): Promise<string>;
  history(): Promise<Report[]>;
  forgetProduction(folder: string): Promise<Report[]>;
  track(event: string, props?: Record<string, number | boolean>): Promise<unknown>;
  pickFolder(): Promise<string | null>;
}

export const desktopBackend: WorkspaceBackend = {
  docInfo: api.docInfo,
  scan: api.scan,
  pageWords: api.pageWords,
  outputRoot: api.outputRoot,
  setOutputRoot: api.setOutputRoot,
  history: api.history,
  forgetProduction: api.forgetProduction,
  track: api.track,
  pickFolder,
};

export const UNDO_LIMIT = 200;

function marksByPage(marks: readonly Mark[]): Map<number, Mark[]> {
  const pages = new Map<number, Mark[]>();
  for (const mark of marks) {
    const list = pages.get(mark.page);
    if (list) list.push(mark);
    else pages.set(mark.page, [mark]);
  }
  return pages;
}
export const AUTO_ON_CONFIDENCE = 0.75;

function snapshot(doc: DocEntry, change: UndoEntry['change']): UndoEntry {
  return { path: doc.path, marks: doc.marks, scannedAt: doc.scannedAt, change };
}

export class Workspace {
  docs = $state<DocEntry[]>([]);
  #current = $state(0);
  // The page of the current document that fills most of the view.
  page = $state(0);
  selected = $state<number | null>(null);
  tool = $state<'box' | 'word'>('box');
  label = $state('Redacted');
  bates = $state<BatesPrefs>({ ...batesDefaults });
  output = $state<OutputPrefs>({ ...outputDefaults });
  outputRoot = $state('');
  productions = $state<Report[]>([]);
  kinds = $state<string[]>([...defaultKinds]);
  terms = $state('');
  scanning = $state(false);
  loading = $state(0);
  error = $state<string | null>(null);
  reveal = $state<RevealRequest | null>(null);
  // Reading scanned pages: the choices sent with every reading, and its progress.
  ocr: OcrSettings;
  // Undo and redo hold up to UNDO_LIMIT entries each; the depths are what
  // the buttons read, since the stacks themselves are plain arrays.
  undoStack: UndoEntry[] = [];
  redoStack: UndoEntry[] = [];
  undoDepth = $state(0);
  redoDepth = $state(0);

  // The numbering as it is stamped: what every view shows and the production sends.
  numbering = $derived<Bates>(normaliseBates(this.bates));
  doc = $derived<DocEntry | undefined>(this.docs[this.#current]);
  // The current document's marks by page, so each page finds its own at once.
  pageMarks = $derived(marksByPage(this.doc?.marks ?? []));
  totalPages = $derived(this.docs.reduce((sum, d) => sum + d.pages.length, 0));
  // Documents whose file is not as it was reviewed: a production must wait
  // until each is opened again.
  unchecked = $derived(this.docs.filter((d) => d.status !== 'ok'));
  activeMarks = $derived(
    this.docs.reduce((sum, d) => sum + d.marks.filter((m) => m.on).length, 0),
  );

  #nextMarkId = 1;
  #revealCount = 0;
  // Words of pages asked for so far, by path and page; shared by the word
  // tool and the hit list. A failed answer is an empty list.
  #words = new Map<string, Promise<Word[]>>();
  #contexts = new Map<number, Promise<HitContext | null>>();
  // The names of the set each document's last scan was given.
  #namesGiven = new WeakMap<DocEntry, Set<string>>();

  constructor(
    private backend: WorkspaceBackend = desktopBackend,
    private storage: KeyValueStore | null = browserStorage(),
  ) {
    // Stored values show as they will be used: a field never holds what the
    // production would silently change.
    const stored = loadPref(storage, 'bates', batesDefaults);
    this.bates = { ...stored, ...normaliseBates(stored) };
    this.output = normaliseOutput(loadPref(storage, 'output', outputDefaults));
    this.ocr = new OcrSettings(storage);
  }

  get current(): number {
    return this.#current;
  }

  // Another document starts at its top: a page asked for in the one left
  // behind must not scroll the new one.
  set current(index: number) {
    if (this.docs[index] !== this.docs[this.#current]) this.reveal = null;
    this.#current = index;
  }

  // --- numbering -----------------------------------------------------------

  firstNumber(index: number): number {
    let n = this.numbering.start;
    for (let i = 0; i < index && i < this.docs.length; i++) n += this.docs[i].pages.length;
    return n;
  }

  batesLabel(n: number): string {
    return batesLabel(this.numbering, n);
  }

  // First and last label of one document.
  docRange(index: number): [string, string] {
    return labelRange(this.numbering, this.firstNumber(index), this.docs[index]?.pages.length ?? 1);
  }

  // First and last label of the whole production (one page at least).
  productionRange(): [string, string] {
    return labelRange(this.numbering, this.firstNumber(0), this.totalPages);
  }

  // --- preferences, errors, output ----------------------------------------

  savePrefs(): void {
    savePref(this.storage, 'bates', this.bates);
    savePref(this.storage, 'output', this.output);
  }

  fail(error: unknown): void {
    this.error = errorText(error);
  }

  async loadOutput(): Promise<void> {
    try {
      const [root, history] = await Promise.all([this.backend.outputRoot(), this.backend.history()]);
      this.outputRoot = root;
      this.productions = history;
    } catch (error) {
      this.fail(error);
    }
  }

  async chooseOutputRoot(): Promise<boolean> {
    try {
      const folder = await this.backend.pickFolder();
      if (!folder) return false;
      this.outputRoot = await this.backend.setOutputRoot(folder);
      return true;
    } catch (error) {
      this.fail(error);
      return false;
    }
  }

  async resetOutputRoot(): Promise<void> {
    try {
      this.outputRoot = await this.backend.setOutputRoot('');
    } catch (error) {
      this.fail(error);
    }
  }

  recordProduction(report: Report): void {
    this.productions = [report, ...this.productions.filter((p) => p.folder !== report.folder)];
  }

  async forgetProduction(folder: string): Promise<void> {
    try {
      this.productions = await this.backend.forgetProduction(folder);
    } catch (error) {
      this.fail(error);
    }
  }

  // --- documents -----------------------------------------------------------

  async add(paths: string[]): Promise<void> {
    const known = new Set(this.docs.map((d) => d.path));
    const fresh = paths.filter((p) => !known.has(p));
    this.loading += fresh.length;
    const failures: string[] = [];
    for (const path of fresh) {
      try {
        const info = await this.backend.docInfo(path);
        this.docs.push(new DocEntry(info));
        if (this.docs.length === 1) this.current = 0;
        void this.backend
          .track('file_loaded', { pages: bucketCount(info.pages.length), scanned: info.scanned })
          .catch(() => null);
      } catch (error) {
        failures.push(aboutFile(lastSegment(path), errorText(error)));
      } finally {
        this.loading -= 1;
      }
    }
    // Of several files opened at once, each one that failed says which.
    if (failures.length > 0) this.error = failures.join('\n');
  }

  remove(index: number): void {
    if (index < 0 || index >= this.docs.length) return;
    const [gone] = this.docs.splice(index, 1);
    this.#forgetWords(gone.path);
    if (this.current >= this.docs.length) this.current = Math.max(this.docs.length - 1, 0);
  }

  // Opens a document's file again, as it is now, keeping its marks: the
  // user has seen that it changed and decides what they still cover. Marks
  // on pages the file no longer has cannot be kept. Answers whether it opened.
  async reopen(index: number): Promise<boolean> {
    const old = this.docs[index];
    if (!old) return false;
    let info: DocInfo;
    try {
      info = await this.backend.docInfo(old.path);
    } catch (error) {
      this.error = aboutFile(old.name, errorText(error));
      return false;
    }
    const at = this.docs.indexOf(old);
    if (at < 0) return false; // removed meanwhile
    const fresh = new DocEntry(info);
    const kept = old.marks.filter((m) => m.page < info.pages.length);
    fresh.marks = kept;
    fresh.scannedAt = old.scannedAt;
    const lost = old.marks.length - kept.length;
    if (lost > 0) {
      this.error = `${fresh.name}: ${lost} ${lost === 1 ? 'mark was' : 'marks were'} on pages the file no longer has and ${lost === 1 ? 'is' : 'are'} gone.`;
    }
    // Steps taken on the old file could put marks back on pages it lost.
    this.undoStack = this.undoStack.filter((e) => e.path !== old.path);
    this.redoStack = this.redoStack.filter((e) => e.path !== old.path);
    this.#countSteps();
    this.#forgetWords(old.path);
    this.docs[at] = fresh;
    return true;
  }

  // Replaces every document at once, as a review brought back does; nothing
  // done before can be undone into it.
  replaceAll(docs: DocEntry[], current: number): void {
    this.docs = docs;
    this.#current = Math.min(Math.max(current, 0), Math.max(docs.length - 1, 0));
    this.reveal = null;
    this.selected = null;
    this.page = 0;
    this.undoStack = [];
    this.redoStack = [];
    this.#countSteps();
    this.#words.clear();
    this.#contexts.clear();
  }

  #forgetWords(path: string): void {
    for (const key of this.#words.keys()) if (key.startsWith(`${path}\n`)) this.#words.delete(key);
  }

  move(from: number, to: number): void {
    if (to < 0 || to >= this.docs.length || to === from || from < 0 || from >= this.docs.length) {
      return;
    }
    const [doc] = this.docs.splice(from, 1);
    this.docs.splice(to, 0, doc);
    // The same document, at its new place: a request to show it stands.
    if (this.#current === from) this.#current = to;
  }

  // --- marks and undo ------------------------------------------------------

  // Called before every change to a document's marks: the change can be
  // undone, and whatever was undone before can no longer be redone.
  remember(doc: DocEntry, change: UndoEntry['change'] = 'edit'): void {
    this.undoStack.push(snapshot(doc, change));
    if (this.undoStack.length > UNDO_LIMIT) this.undoStack.shift();
    this.redoStack.length = 0;
    this.#countSteps();
  }

  undo(): void {
    this.#step(this.undoStack, this.redoStack);
  }

  redo(): void {
    this.#step(this.redoStack, this.undoStack);
  }

  // Puts back the newest entry of `from`, keeping what it replaces in `to`
  // so the step can be taken back. An entry whose document was removed is
  // used up without effect.
  #step(from: UndoEntry[], to: UndoEntry[]): void {
    const entry = from.pop();
    if (entry) {
      const doc = this.docs.find((d) => d.path === entry.path);
      if (doc) {
        to.push(snapshot(doc, entry.change));
        if (to.length > UNDO_LIMIT) to.shift();
        doc.marks = entry.marks;
        doc.scannedAt = entry.scannedAt;
        // Undoing takes from the undo stack: a scan taken back leaves the
        // tab saying so; redoing it brings its hits back.
        if (entry.change === 'scan') doc.scanUndone = from === this.undoStack;
      }
    }
    this.#countSteps();
  }

  #countSteps(): void {
    this.undoDepth = this.undoStack.length;
    this.redoDepth = this.redoStack.length;
  }

  addMark(page: number, rects: Rect[], source: MarkSource, text?: string): Mark | undefined {
    const doc = this.doc;
    if (!doc) return undefined;
    this.remember(doc);
    const mark: Mark = { id: this.#nextMarkId++, page, rects, label: this.label, source, on: true };
    if (text !== undefined) mark.text = text;
    doc.marks = [...doc.marks, mark];
    this.selected = mark.id;
    return mark;
  }

  update(id: number, patch: Partial<Pick<Mark, 'on' | 'label'>>): void {
    const doc = this.doc;
    if (!doc || !doc.marks.some((m) => m.id === id)) return;
    this.remember(doc);
    doc.marks = doc.marks.map((m) => (m.id === id ? { ...m, ...patch } : m));
  }

  removeMark(id: number): void {
    const doc = this.doc;
    if (!doc) return;
    this.remember(doc);
    doc.marks = doc.marks.filter((m) => m.id !== id);
    if (this.selected === id) this.selected = null;
  }

  setAll(on: boolean, filter: (mark: Mark) => boolean = () => true): void {
    const doc = this.doc;
    if (!doc) return;
    this.remember(doc);
    doc.marks = doc.marks.map((m) => (m.source === 'auto' && m.on !== on && filter(m) ? { ...m, on } : m));
  }

  // A fresh number for a mark made outside this class, as a review brings back.
  markId(): number {
    return this.#nextMarkId++;
  }

  showPage(page: number): void {
    if (this.doc) this.reveal = { path: this.doc.path, page, n: this.#revealCount++ };
  }

  show(mark: Mark): void {
    this.selected = mark.id;
    this.showPage(mark.page);
  }

  // --- words ---------------------------------------------------------------

  pageWords(path: string, page: number): Promise<Word[]> {
    // Words read with other reading choices are other words.
    const reading = this.ocr.args();
    const key = `${path}\n${page}\n${reading.ocr}\n${reading.language}`;
    let words = this.#words.get(key);
    if (!words) {
      words = this.backend
        .pageWords(path, page, reading)
        .then((found) => {
          if (found.length > 0 && this.docs.some((d) => d.path === path && d.scanned)) {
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
      context = this.pageWords(path, page).then((words) => hitContext(words, text, rects));
      this.#contexts.set(mark.id, context);
    }
    return context;
  }

  // --- scanning ------------------------------------------------------------

  async scan(doc: DocEntry | undefined = this.doc): Promise<void> {
    if (!doc || this.scanning) return;
    this.scanning = true;
    const terms = this.terms
      .split(/\r?\n/)
      .map((t) => t.trim())
      .filter((t) => t !== '');
    try {
      this.ocr.done();
      // What the document's last scan found it finds again without being told.
      const own = new Set(namesIn(doc, AUTO_ON_CONFIDENCE));
      const names = this.kinds.includes(NAME_KIND)
        ? namesOfTheSet(this.docs, doc, AUTO_ON_CONFIDENCE).filter((name) => !own.has(name))
        : [];
      const told = names.length > 0 ? [names] : [];
      const hits = await this.backend.scan(doc.path, [...this.kinds], terms, this.ocr.args(), ...told);
      this.#namesGiven.set(doc, new Set(names));
      this.remember(doc, 'scan');
      for (const m of doc.marks) if (m.source === 'auto') this.#contexts.delete(m.id);
      const kept = doc.marks.filter((m) => m.source !== 'auto');
      const found: Mark[] = hits.map((hit) => ({
        id: this.#nextMarkId++,
        page: hit.page,
        rects: hit.rects,
        label: hit.kind === 'term' ? this.label : 'PII',
        source: 'auto',
        text: hit.text,
        on: hit.conf >= AUTO_ON_CONFIDENCE,
        kind: hit.kind,
        conf: hit.conf,
        ...(hit.context ? { context: hit.context } : {}),
      }));
      doc.marks = [...kept, ...found];
      doc.scannedAt = Date.now();
      doc.scanUndone = false;
      void this.backend
        .track('scan_completed', {
          hits: bucketCount(hits.length),
          pages: bucketCount(doc.pages.length),
        })
        .catch(() => null);
    } catch (error) {
      this.fail(error);
    } finally {
      this.scanning = false;
      this.ocr.done();
    }
  }

  // A name found in a later document is a name in the earlier ones too, so
  // those that its scan could not yet be told of are scanned again.
  async scanAll(): Promise<void> {
    for (const doc of [...this.docs]) await this.scan(doc);
    if (!this.kinds.includes(NAME_KIND)) return;
    for (const doc of [...this.docs]) {
      const known = new Set([...(this.#namesGiven.get(doc) ?? []), ...namesIn(doc, AUTO_ON_CONFIDENCE)]);
      if (namesOfTheSet(this.docs, doc, AUTO_ON_CONFIDENCE).some((name) => !known.has(name))) await this.scan(doc);
    }
  }

  // --- production request --------------------------------------------------

  job(): Job {
    return {
      docs: this.docs.map((d) => ({
        path: d.path,
        sha256: d.sha256,
        redactions: d.marks
          .filter((m) => m.on)
          .map((m) => ({ page: m.page, rects: m.rects, label: m.label })),
      })),
      bates: { ...this.numbering },
      out_dir: this.outputRoot,
      name_by_bates: this.output.nameByBates,
      dpi: this.output.dpi,
      load_files: this.output.loadFiles === true && this.numbering.enabled,
      searchable_redacted: this.output.searchableRedacted !== false,
      ...this.ocr.jobFields(),
    };
  }
}
