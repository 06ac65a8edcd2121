// Editing the marks of the document in view. Every change replaces the
// document's list and can be undone.
import type { DocEntry, Mark, MarkSource } from './docEntry.svelte';
import type { RepeatMark } from './repeats';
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

  // Boxes the places a production refused to leave readable, in whichever
  // documents they are; each document's change can be undone.
  addRepeats(docs: readonly DocEntry[], places: readonly RepeatMark[]): number {
    let added = 0;
    docs.forEach((doc, index) => {
      const mine = places.filter((p) => p.doc === index && p.page < doc.pages.length);
      if (mine.length === 0) return;
      this.undoRedo.remember(doc);
      const made: Mark[] = mine.map((p) => ({
        id: this.nextId(),
        page: p.page,
        rects: p.rects,
        label: this.label,
        source: 'word',
        text: p.text,
        on: true,
      }));
      doc.marks = [...doc.marks, ...made];
      added += made.length;
    });
    return added;
  }

  // A new reason is an edit by hand: the court rules switch leaves the
  // mark as it is from then on.
  update(id: number, patch: Partial<Pick<Mark, 'on' | 'label' | 'reviewed'>>): void {
    const doc = this.documents.doc;
    if (!doc || !doc.marks.some((m) => m.id === id)) return;
    this.undoRedo.remember(doc);
    // Switching a name on or off is the reviewer's choice too: the rules'
    // proposal for names is whether to mark them at all.
    doc.marks = doc.marks.map((m) => {
      if (m.id !== id) return m;
      const edited = patch.label !== undefined || (patch.on !== undefined && m.initials !== undefined);
      return { ...m, ...patch, ...(edited ? { edited: true } : {}) };
    });
  }

  // Boxes a name whole with its initials printed on the box, as court
  // filings name minors.
  replaceWithInitials(id: number): void {
    const doc = this.documents.doc;
    const mark = doc?.marks.find((m) => m.id === id);
    if (!doc || !mark?.initials) return;
    this.undoRedo.remember(doc);
    const initials = mark.initials;
    doc.marks = doc.marks.map((m) =>
      m.id === id ? { ...m, rects: m.whole ?? m.rects, kept: undefined, label: initials, on: true, edited: true } : m,
    );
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
