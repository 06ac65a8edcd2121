// Records the backend answers and accepts, as it writes them. Those the
// page also sends are defined by the contract the backend reads them with.
import type { PageSize, ReasonCode, Rect } from './wire';

export type { Bates, Job, JobDoc, LogDetails, PageSize, Rect, Redaction, Repeat, WithheldPage, Withholding } from './wire';

export interface DocInfo {
  path: string;
  name: string;
  bytes: number;
  sha256: string; // of the bytes read: a production refuses the file once they change
  pages: PageSize[];
  scanned: boolean;
}

// How a document's file stands against the fingerprint it was reviewed
// with: the same bytes, other bytes, no file, or a file that cannot be read.
export type DocStatus = 'ok' | 'changed' | 'missing' | 'unreadable';

// A word on a page: its text and its rectangle.
export interface Word {
  t: string;
  r: Rect;
}

// A few words either side of a hit, from the same page text.
export interface HitContext {
  before: string;
  after: string;
}

export interface Hit {
  page: number;
  kind: string;
  text: string;
  rects: Rect[];
  conf: number;
  // The number as it was read, when letters or dashes on the page were
  // read as digits and hyphens.
  read_as?: string;
  context?: HitContext;
  // Asked with court rules: the boxes of `rects` leave `kept` readable,
  // `shown` is the value as the filing then reads, `whole_rects` box it all.
  kept?: string;
  shown?: string;
  whole_rects?: Rect[];
  initials?: string;
}

export interface OutFile {
  source: string;
  output: string;
  first: string;
  last: string;
  pages: number;
  redactions: number;
  sha256: string;
  // What the production left out of it, in words; absent when produced whole.
  withheld?: string;
}

// How often one reason code was used.
export interface CodeCount {
  code: string;
  redactions: number;
  withheld_documents: number;
  withheld_pages: number;
}

// What a production produced, redacted and withheld.
export interface Summary {
  documents: number;
  pages: number;
  redacted_documents: number;
  redacted_pages: number;
  redactions: number;
  withheld_documents: number;
  withheld_pages: number;
  slip_sheets: number;
  codes: CodeCount[];
}

// What the production's check of its own files, read back from the disk,
// examined.
export interface Verification {
  files: number;
  pages: number;
  redactions: number;
  characters: number;
  ok: boolean;
  log: string;
}

export interface Report {
  folder: string;
  created: string;
  files: OutFile[];
  log: string;
  redaction_log: string;
  pages: number;
  // Absent from productions made before files were checked.
  verification?: Verification;
  // Present when the production wrote load files for review platforms.
  load_files?: LoadFiles;
  // The sealed reference list, in its own folder beside the production's.
  reference_list?: string;
  // Present when it withheld something or used a privilege code.
  privilege_log?: string;
  summary?: Summary;
}

// Where a production's load files are: full paths.
export interface LoadFiles {
  dat: string;
  opt: string;
  text_dir: string; // the folder of one text file per document
}

export interface Settings {
  telemetry: boolean;
  // False when the build has no place to send usage counts: nothing is sent.
  telemetry_configured: boolean;
  version: string;
  kinds: string[];
  // The installed OCR models, by language.
  languages?: string[];
  // The user's own reason codes.
  reason_codes?: ReasonCode[];
  // What keeps the processes that read documents from the rest of the
  // computer, with a sentence saying so.
  sandbox?: SandboxLayers;
}

export interface SandboxLayers {
  no_new_privs: boolean;
  landlock: number;
  seccomp: boolean;
  limits?: boolean;
  off?: boolean;
  summary: string;
}

// The pages (from 0) of one document whose own content the Bates number and
// the legend would cover.
export interface StampCover {
  number: number[];
  legend: number[];
}

export interface ProgressEvent {
  file: number;
  files: number;
  page: number;
  pages: number;
  // Once every page is built, the produced files are checked: the files
  // checked in full, and the pages checked of all pages to check.
  phase?: 'check';
  checked?: number;
  checked_pages?: number;
  check_pages?: number;
}
