// Undo and redo of changes to documents' marks, and of removing a document
// with its marks. Mark entries name their document by path, so a step still
// finds it after the list was reordered, or after the document was removed
// and put back.
import type { DocEntry, Mark } from './docEntry.svelte';
import type { Documents } from './documents.svelte';

// What a change replaced in one document, kept to put it back: an undo
// entry holds the state before the change, a redo entry the state after.
export interface MarksEntry {
  path: string;
  marks: readonly Mark[];
  scannedAt: number | undefined;
  change: 'edit' | 'scan';
}

// A document in the list (`present`, at `index`) or out of it: the state
// before a removal, or after one, with the document itself and so its marks.
export interface PlaceEntry {
  change: 'place';
  doc: DocEntry;
  index: number;
  present: boolean;
}

export type UndoEntry = MarksEntry | PlaceEntry;

export const UNDO_LIMIT = 200;

function snapshot(doc: DocEntry, change: MarksEntry['change']): MarksEntry {
  return { path: doc.path, marks: doc.marks, scannedAt: doc.scannedAt, change };
}

export class UndoRedo {
  // Up to UNDO_LIMIT entries each; the depths are what the buttons read,
  // since the stacks themselves are plain arrays.
  undoStack: UndoEntry[] = [];
  redoStack: UndoEntry[] = [];
  undoDepth = $state(0);
  redoDepth = $state(0);

  constructor(private documents: Documents) {
    documents.onChange((change) => {
      // Steps taken on a file as it was could put marks back on pages it
      // lost; nothing done before a review came back can be undone into it.
      if (change.kind === 'reopened') this.#forget((e) => e.change !== 'place' && e.path === change.path);
      else if (change.kind === 'replaced') this.#forget(() => true);
    });
  }

  // Called before every change to a document's marks: the change can be
  // undone, and whatever was undone before can no longer be redone.
  remember(doc: DocEntry, change: MarksEntry['change'] = 'edit'): void {
    this.#record(snapshot(doc, change));
  }

  // Removes a document from the production as a step that can be undone:
  // undoing puts it back at its place with its marks.
  removeDocument(index: number): void {
    const doc = this.documents.list[index];
    if (!doc) return;
    this.#record({ change: 'place', doc, index, present: true });
    this.documents.remove(index);
  }

  undo(): void {
    this.#step(this.undoStack, this.redoStack);
  }

  redo(): void {
    this.#step(this.redoStack, this.undoStack);
  }

  // Puts back the newest entry of `from`, keeping what it replaces in `to`
  // so the step can be taken back. A marks entry whose document is not in
  // the list is used up without effect.
  #step(from: UndoEntry[], to: UndoEntry[]): void {
    const entry = from.pop();
    if (entry?.change === 'place') {
      const back = this.#place(entry);
      if (back) to.push(back);
      if (to.length > UNDO_LIMIT) to.shift();
    } else if (entry) {
      const doc = this.documents.find(entry.path);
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

  // Puts a document back in, or takes it out again; answers the entry that
  // takes this step back, or nothing when the step no longer applies.
  #place(entry: PlaceEntry): PlaceEntry | null {
    const { documents } = this;
    const at = documents.list.indexOf(entry.doc);
    if (!entry.present) {
      if (at < 0) return null;
      documents.remove(at);
      return { ...entry, index: at, present: true };
    }
    if (at >= 0) return null;
    // The same file added again since, as a fresh document with nothing
    // done on it, gives way to the one with the user's work.
    const again = documents.find(entry.doc.path);
    if (again && again.marks.length > 0) return null;
    if (again) documents.remove(documents.list.indexOf(again));
    const index = Math.min(entry.index, documents.list.length);
    documents.insert(entry.doc, index);
    return { ...entry, index, present: false };
  }

  #record(entry: UndoEntry): void {
    this.undoStack.push(entry);
    if (this.undoStack.length > UNDO_LIMIT) this.undoStack.shift();
    this.redoStack.length = 0;
    this.#countSteps();
  }

  #forget(gone: (entry: UndoEntry) => boolean): void {
    this.undoStack = this.undoStack.filter((e) => !gone(e));
    this.redoStack = this.redoStack.filter((e) => !gone(e));
    this.#countSteps();
  }

  #countSteps(): void {
    this.undoDepth = this.undoStack.length;
    this.redoDepth = this.redoStack.length;
  }
}
