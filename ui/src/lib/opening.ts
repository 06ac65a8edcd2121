// Files coming into the production: picked, dropped on the window, given
// at start, or the sample document.
import { api } from './api';
import type { PageFrame } from './frame.svelte';
import { pickPdfs } from './native';
import { isNamedReview, summaryLine } from './review';
import type { ReviewKeeper } from './reviewKeeper.svelte';
import type { Workspace } from './workspace.svelte';

export interface OpeningBackend {
  pickPdfs(): Promise<string[]>;
  samplePdf(): Promise<string>;
}

export const desktopOpening: OpeningBackend = { pickPdfs, samplePdf: api.samplePdf };

// What a drop may bring in; anything else dropped is ignored.
export function droppable(path: string): boolean {
  return path.toLowerCase().endsWith('.pdf') || isNamedReview(path);
}

export class FileOpening {
  constructor(
    private ws: Workspace,
    private keeper: ReviewKeeper,
    private frame: PageFrame,
    private backend: OpeningBackend = desktopOpening,
  ) {}

  async pick(): Promise<void> {
    try {
      await this.ws.documents.add(await this.backend.pickPdfs());
    } catch (error) {
      this.ws.notices.fail(error);
    }
  }

  // Opens the sample, shows it and scans it at once.
  async sample(): Promise<void> {
    const { documents, scanner, notices } = this.ws;
    try {
      await documents.add([await this.backend.samplePdf()]);
      documents.current = documents.list.length - 1;
      this.frame.tab = 'find';
      await scanner.scan();
    } catch (error) {
      notices.fail(error);
    }
  }

  // A review file among the paths opens first, so the PDFs join it.
  async open(paths: string[]): Promise<void> {
    const review = paths.find(isNamedReview);
    if (review) await this.keeper.openFile(review);
    await this.ws.documents.add(paths.filter((p) => !isNamedReview(p)));
  }

  // Files the program was started with. They join the review in progress
  // kept from the last run, never silently replace it; a note says so and
  // offers a new review of them alone instead.
  async launched(paths: string[]): Promise<void> {
    const pdfs = paths.filter((p) => !isNamedReview(p));
    const last = this.keeper.offered;
    if (!last || pdfs.length === 0 || pdfs.length < paths.length) return this.open(paths);
    this.keeper.continueReview();
    const { documents, notices } = this.ws;
    const before = documents.list.length;
    await documents.add(pdfs);
    const joined = documents.list.slice(before);
    const added = joined.length;
    if (added === 0 && pdfs.every((p) => documents.find(p) === undefined)) return;
    const files = added === 1 ? '1 file' : `${added} files`;
    notices.note = {
      text:
        added === 0
          ? `The file is already in your review in progress (${summaryLine(last)}).`
          : `${files} added to your review in progress (${summaryLine(last)}).`,
      action: {
        label: 'Start a new review instead',
        run: () => {
          // The review in progress is kept as it was before they joined,
          // unless the user has worked on them there since.
          for (const doc of joined) {
            const at = documents.list.indexOf(doc);
            if (at >= 0 && doc.marks.length === 0) documents.remove(at);
          }
          return this.keeper.replaceWithNew(() => documents.add(pdfs));
        },
      },
    };
  }

  drop(paths: string[]): void {
    this.frame.dragging = false;
    void this.open(paths.filter(droppable));
  }
}
