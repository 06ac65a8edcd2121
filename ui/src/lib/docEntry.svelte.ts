// One document of the production as the page holds it: what doc_info
// answered, the marks on it, and how its file stands.
import type { DocInfo, DocStatus, HitContext, PageSize, Rect } from './types';
import type { MarkSource } from './wire';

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

  constructor(info: DocInfo) {
    this.path = info.path;
    this.name = info.name;
    this.bytes = info.bytes;
    this.sha256 = info.sha256;
    this.pages = info.pages;
    this.scanned = info.scanned;
  }
}
