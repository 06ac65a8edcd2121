// Editing the marks of the document in view. Every change replaces the
// document's list and can be undone.
import type { Mark, MarkSource } from './docEntry.svelte';
import type { Documents } from './documents.svelte';
import type { Rect } from './types';
import type { UndoRedo } from './undoRedo.svelte';
import type { ViewerState } from './viewerState.svelte';

function marksByPage(marks: readonly Mark[]): Map<number, Mark[]> {
  const pages = new Map<number, Mark[]>();
  for (const mark of marks) {
    const list = pages.get(mark.page);
    if (list) list.push(mark);
    else pages.set(mark.page, [mark]);
  }
  return pages;
}

export class Marks {
  // The reason given to new hand-made marks and to search-term hits.
  label = $state('Redacted');

  // The current document's marks by page, so each page finds its own at once.
  // Both are worked out in a function: the documents arrive with the constructor.
  byPage = $derived.by(() => marksByPage(this.documents.doc?.marks ?? []));
  // Marks switched on across all documents: what the production burns in.
  active = $derived.by(() => this.documents.list.reduce((sum, d) => sum + d.marks.filter((m) => m.on).length, 0));

  #nextId = 1;

  constructor(
    private documents: Documents,
    private undoRedo: UndoRedo,
    private view: ViewerState,
  ) {}

  // A fresh number for a mark; numbers are never used twice.
  nextId(): number {
    return this.#nextId++;
  }

  add(page: number, rects: Rect[], source: MarkSource, text?: string): Mark | undefined {
    const doc = this.documents.doc;
    if (!doc) return undefined;
    this.undoRedo.remember(doc);
    const mark: Mark = { id: this.nextId(), page, rects, label: this.label, source, on: true };
    if (text !== undefined) mark.text = text;
    doc.marks = [...doc.marks, mark];
    this.view.selected = mark.id;
    return mark;
  }

  update(id: number, patch: Partial<Pick<Mark, 'on' | 'label' | 'reviewed'>>): void {
    const doc = this.documents.doc;
    if (!doc || !doc.marks.some((m) => m.id === id)) return;
    this.undoRedo.remember(doc);
    doc.marks = doc.marks.map((m) => (m.id === id ? { ...m, ...patch } : m));
  }

  remove(id: number): void {
    const doc = this.documents.doc;
    if (!doc) return;
    this.undoRedo.remember(doc);
    doc.marks = doc.marks.filter((m) => m.id !== id);
    if (this.view.selected === id) this.view.selected = null;
  }

  // Switches the automatic marks that pass the filter, each then decided
  // on; marks made by hand are never touched.
  setAll(on: boolean, filter: (mark: Mark) => boolean = () => true): void {
    const doc = this.documents.doc;
    if (!doc) return;
    this.undoRedo.remember(doc);
    doc.marks = doc.marks.map((m) =>
      m.source === 'auto' && (m.on !== on || !m.reviewed) && filter(m) ? { ...m, on, reviewed: true } : m,
    );
  }
}
