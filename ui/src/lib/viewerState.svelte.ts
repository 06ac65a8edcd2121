// Where the viewer is and how it edits: the page in view, the tool, the
// selected mark, and requests to bring a page into view.
import type { Mark } from './docEntry.svelte';
import type { Documents } from './documents.svelte';

export type Tool = 'box' | 'word';

export interface RevealRequest {
  path: string;
  page: number;
  // Grows with every request, so asking again for the same page scrolls again.
  n: number;
}

export class ViewerState {
  // The page of the current document that fills most of the view.
  page = $state(0);
  tool = $state<Tool>('box');
  // A mark of the current document.
  selected = $state<number | null>(null);
  reveal = $state<RevealRequest | null>(null);
  #revealCount = 0;

  constructor(private documents: Documents) {
    documents.onChange((change) => {
      // Another document starts at its top: a page asked for in the one
      // left behind must not scroll the new one.
      if (change.kind === 'switched') this.reveal = null;
      if (change.kind === 'replaced') {
        this.reveal = null;
        this.selected = null;
        this.page = 0;
      }
    });
  }

  showPage(page: number): void {
    const doc = this.documents.doc;
    if (doc) this.reveal = { path: doc.path, page, n: this.#revealCount++ };
  }

  show(mark: Mark): void {
    this.selected = mark.id;
    this.showPage(mark.page);
  }
}
