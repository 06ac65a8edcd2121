// Undo and redo of changes to documents' marks. Entries name their document
// by path, so a step still finds it after the list was reordered.
import type { DocEntry, Mark } from './docEntry.svelte';
import type { Documents } from './documents.svelte';

// What a change replaced in one document, kept to put it back: an undo
// entry holds the state before the change, a redo entry the state after.
export interface UndoEntry {
  path: string;
  marks: readonly Mark[];
  scannedAt: number | undefined;
  change: 'edit' | 'scan';
}

export const UNDO_LIMIT = 200;

function snapshot(doc: DocEntry, change: UndoEntry['change']): UndoEntry {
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
      if (change.kind === 'reopened') this.#forget((e) => e.path === change.path);
      else if (change.kind === 'replaced') this.#forget(() => true);
    });
  }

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
