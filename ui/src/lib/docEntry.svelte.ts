// One document of the production as the page holds it: what doc_info
// answered, the marks on it, and how its file stands.
import type { DocInfo, DocStatus, HitContext, LogDetails, PageSize, Rect, WithheldPage, Withholding } from './types';
import type { CourtForm, MarkSource } from './wire';

export type { MarkSource };

// A mark is never changed in place: a change replaces it (and the list
// holding it), so lists of thousands stay plain arrays the views read
// without a proxy in between, and an undo entry is the old list itself.
export interface Mark {
  readonly id: number;
  page: number;
  rects: Rect[];
  label: string;
  source: MarkSource;
  text?: string;
  on: boolean;
  kind?: string;
  conf?: number;
  readAs?: string; // a hit's number as read, when the page misprints it
  context?: HitContext;
  // A hit the user has switched on or off themselves.
  reviewed?: boolean;
  // A hit's court-filing form (boxes that leave the last four digits, the
  // birth year or the city readable) and its whole boxes, to switch between.
  court?: CourtForm;
  whole?: Rect[];
  // What the mark's boxes leave readable: set while they are the court form.
  kept?: string;
  initials?: string; // a name's
  // Changed by hand: switching the court rules leaves it as it is.
  edited?: boolean;
}

export class DocEntry implements DocInfo {
  readonly path: string;
  readonly name: string;
  readonly bytes: number;
  readonly sha256: string;
  readonly pages: PageSize[];
  readonly scanned: boolean;
  marks = $state.raw<readonly Mark[]>([]);
  scannedAt = $state<number | undefined>(undefined);
  // The last change to this document's marks that was undone replaced them
  // with a scan's hits: the tab says so rather than that nothing was found.
  scanUndone = $state(false);
  // How the file stands against the fingerprint it was reviewed with; only
  // an 'ok' one may be produced. `problem` says why an unreadable one is.
  status = $state<DocStatus>('ok');
  problem = $state('');
  // Produced as one slip sheet in its place, for this reason.
  withhold = $state<Withholding | undefined>(undefined);
  // Pages replaced by a page saying they are withheld in full.
  withheldPages = $state.raw<readonly WithheldPage[]>([]);
  // Shared with the documents of its family (an e-mail and its
  // attachments), which stand next to it; '' on its own.
  family = $state('');
  // What the privilege log says of it, where the user filled it in.
  log = $state<LogDetails>({});

  constructor(info: DocInfo) {
    this.path = info.path;
    this.name = info.name;
    this.bytes = info.bytes;
    this.sha256 = info.sha256;
    this.pages = info.pages;
    this.scanned = info.scanned;
  }

  // The pages it takes in the production: one slip sheet when withheld.
  get producedPages(): number {
    return this.withhold ? 1 : this.pages.length;
  }
}
