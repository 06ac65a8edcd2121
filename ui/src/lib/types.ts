// Records the backend answers and accepts, as it writes them.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PageSize {
  w: number;
  h: number;
}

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
  context?: HitContext;
}

export interface OutFile {
  source: string;
  output: string;
  first: string;
  last: string;
  pages: number;
  redactions: number;
  sha256: string;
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
}

export interface Bates {
  enabled: boolean;
  prefix: string;
  start: number;
  digits: number;
  suffix: string;
  position: string;
  size: number;
  margin: number;
  legend: string;
}

export interface Redaction {
  page: number;
  rects: Rect[];
  label: string;
}

export interface JobDoc {
  path: string;
  sha256: string;
  redactions: Redaction[];
}

export interface Job {
  docs: JobDoc[];
  bates: Bates;
  out_dir: string;
  name_by_bates: boolean;
  dpi: number;
  load_files: boolean;
  searchable_redacted: boolean;
  // Scanned pages: read by OCR, with which model, and made searchable.
  ocr?: boolean;
  ocr_language?: string;
  searchable_scans?: boolean;
}

export interface ProgressEvent {
  file: number;
  files: number;
  page: number;
  pages: number;
}
