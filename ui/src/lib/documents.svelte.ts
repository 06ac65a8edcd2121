// The documents of the production, in production (and Bates) order, and
// the one the viewer shows: opening, opening again, removing, reordering.
import { DocEntry } from './docEntry.svelte';
import { aboutFile, errorText } from './messages';
import type { Notices } from './notices.svelte';
import { lastSegment } from './progress';
import type { DocInfo } from './types';
import { bucketCount } from './vocabulary';
import { mendFamilies } from './withholding';

export interface DocumentsBackend {
  docInfo(path: string): Promise<DocInfo>;
  track(event: string, props?: Record<string, number | boolean>): Promise<unknown>;
}

// Changes that what belongs to a document as it was must follow: the words
// read from its file, the steps that can be undone on it, the viewer's
// requests to show one of its pages.
export type DocumentsChange =
  | { kind: 'switched' } // the viewer shows another document
  | { kind: 'removed'; path: string }
  | { kind: 'reopened'; path: string } // its file was read again, as it is now
  | { kind: 'replaced' }; // every document at once, as a review brought back does

export class Documents {
  list = $state<DocEntry[]>([]);
  #current = $state(0);
  // Files asked for and not yet answered.
  loading = $state(0);

  doc = $derived<DocEntry | undefined>(this.list[this.#current]);
  totalPages = $derived(this.list.reduce((sum, d) => sum + d.pages.length, 0));
  // The pages the production makes: a withheld document is one slip sheet.
  producedPages = $derived(this.list.reduce((sum, d) => sum + d.producedPages, 0));
  // Documents whose file is not as it was reviewed: a production must wait
  // until each is opened again.
  unchecked = $derived(this.list.filter((d) => d.status !== 'ok'));

  #listeners = new Set<(change: DocumentsChange) => void>();

  constructor(
    private backend: DocumentsBackend,
    private notices: Notices,
  ) {}

  get current(): number {
    return this.#current;
  }

  set current(index: number) {
    const switched = this.list[index] !== this.list[this.#current];
    this.#current = index;
    if (switched) this.#tell({ kind: 'switched' });
  }

  // Answers the function that stops listening.
  onChange(listener: (change: DocumentsChange) => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  find(path: string): DocEntry | undefined {
    return this.list.find((d) => d.path === path);
  }

  async add(paths: string[]): Promise<void> {
    const known = new Set(this.list.map((d) => d.path));
    const fresh = paths.filter((p) => !known.has(p));
    this.loading += fresh.length;
    const failures: string[] = [];
    let shown = false;
    for (const path of fresh) {
      try {
        const info = await this.backend.docInfo(path);
        this.list.push(new DocEntry(info));
        // The first file added is shown, so the user sees what came in.
        if (!shown) this.current = this.list.length - 1;
        shown = true;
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
    if (failures.length > 0) this.notices.keep(failures.join('\n'));
  }

  remove(index: number): void {
    if (index < 0 || index >= this.list.length) return;
    const [gone] = this.list.splice(index, 1);
    mendFamilies(this.list);
    this.#tell({ kind: 'removed', path: gone.path });
    if (this.current >= this.list.length) this.current = Math.max(this.list.length - 1, 0);
  }

  // Puts a document (back) at `index` and shows it.
  insert(doc: DocEntry, index: number): void {
    const at = Math.min(Math.max(index, 0), this.list.length);
    this.list.splice(at, 0, doc);
    this.#current = at;
    this.#tell({ kind: 'switched' });
  }

  // Opens a document's file again, as it is now, keeping its marks: the
  // user has seen that it changed and decides what they still cover. Marks
  // on pages the file no longer has cannot be kept. Answers whether it opened.
  async reopen(index: number): Promise<boolean> {
    const old = this.list[index];
    if (!old) return false;
    let info: DocInfo;
    try {
      info = await this.backend.docInfo(old.path);
    } catch (error) {
      this.notices.keep(aboutFile(old.name, errorText(error)));
      return false;
    }
    const at = this.list.indexOf(old);
    if (at < 0) return false; // removed meanwhile
    const fresh = new DocEntry(info);
    const kept = old.marks.filter((m) => m.page < info.pages.length);
    fresh.marks = kept;
    fresh.scannedAt = old.scannedAt;
    // What the user decided of the document stays; pages it no longer has cannot be withheld.
    fresh.withhold = old.withhold;
    fresh.withheldPages = old.withheldPages.filter((p) => p.page < info.pages.length);
    fresh.family = old.family;
    fresh.log = old.log;
    const lost = old.marks.length - kept.length;
    if (lost > 0) {
      this.notices.keep(`${fresh.name}: ${lost} ${lost === 1 ? 'mark was' : 'marks were'} on pages the file no longer has and ${lost === 1 ? 'is' : 'are'} gone.`);
    }
    this.#tell({ kind: 'reopened', path: old.path });
    this.list[at] = fresh;
    return true;
  }

  // Replaces every document at once, showing the one at `current`.
  replaceAll(docs: DocEntry[], current: number): void {
    this.list = docs;
    this.#current = Math.min(Math.max(current, 0), Math.max(docs.length - 1, 0));
    this.#tell({ kind: 'replaced' });
  }

  move(from: number, to: number): void {
    if (to < 0 || to >= this.list.length || to === from || from < 0 || from >= this.list.length) {
      return;
    }
    const [doc] = this.list.splice(from, 1);
    this.list.splice(to, 0, doc);
    mendFamilies(this.list);
    // The same document, at its new place: nothing that follows it changes.
    if (this.#current === from) this.#current = to;
  }

  #tell(change: DocumentsChange): void {
    for (const listener of this.#listeners) listener(change);
  }
}
