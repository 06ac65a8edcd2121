// The whole working set of a production, as parts that each keep one side
// of it. Every view reads the parts and changes them only through their
// fields and operations; the workspace only makes them and joins them up.
import { api } from './api';
import { Documents, type DocumentsBackend } from './documents.svelte';
import { HitReview } from './hitReview.svelte';
import { Marks } from './marks.svelte';
import { pickFolder } from './native';
import { Notices } from './notices.svelte';
import { Numbering } from './numbering.svelte';
import { OcrSettings } from './ocr.svelte';
import { Output, type OutputBackend } from './output.svelte';
import { PageWords, type WordsBackend } from './pageWords';
import { Reasons, type ReasonsBackend } from './reasons.svelte';
import { browserStorage, type KeyValueStore } from './preferences';
import { Scanner, type ScanBackend } from './scanner.svelte';
import { UndoRedo } from './undoRedo.svelte';
import { ViewerState } from './viewerState.svelte';

// What the workspace asks of the backend and the desktop.
export interface WorkspaceBackend
  extends DocumentsBackend,
    ScanBackend,
    WordsBackend,
    OutputBackend,
    ReasonsBackend {}

export const desktopBackend: WorkspaceBackend = {
  docInfo: api.docInfo,
  scan: api.scan,
  pageWords: api.pageWords,
  outputRoot: api.outputRoot,
  setOutputRoot: api.setOutputRoot,
  history: api.history,
  forgetProduction: api.forgetProduction,
  setReasonCodes: api.setReasonCodes,
  track: api.track,
  pickFolder,
};

export class Workspace {
  readonly notices = new Notices();
  readonly documents: Documents;
  readonly undoRedo: UndoRedo;
  readonly view: ViewerState;
  readonly marks: Marks;
  readonly hits: HitReview;
  // Reading scanned pages: the choices sent with every reading, and its progress.
  readonly ocr: OcrSettings;
  readonly words: PageWords;
  readonly scanner: Scanner;
  readonly numbering: Numbering;
  readonly output: Output;
  // The reason codes boxes, withheld documents and withheld pages are given.
  readonly reasons: Reasons;

  constructor(backend: WorkspaceBackend = desktopBackend, storage: KeyValueStore | null = browserStorage()) {
    this.documents = new Documents(backend, this.notices);
    this.undoRedo = new UndoRedo(this.documents);
    this.view = new ViewerState(this.documents);
    this.marks = new Marks(this.documents, this.undoRedo, this.view);
    this.hits = new HitReview(this.documents, this.marks, this.view);
    this.ocr = new OcrSettings(storage);
    this.words = new PageWords(backend, this.documents, this.ocr);
    this.scanner = new Scanner(backend, {
      documents: this.documents,
      undoRedo: this.undoRedo,
      marks: this.marks,
      words: this.words,
      ocr: this.ocr,
      notices: this.notices,
    });
    this.numbering = new Numbering(this.documents, storage);
    this.output = new Output(backend, this.notices, storage);
    this.reasons = new Reasons(backend);
  }
}
