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
  pages: PageSize[];
  scanned: boolean;
}

// A word on a page: its text and its rectangle.
export interface Word {
  t: string;
  r: Rect;
}

export interface Hit {
  page: number;
  kind: string;
  text: string;
  rects: Rect[];
  conf: number;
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

export interface Report {
  folder: string;
  created: string;
  files: OutFile[];
  log: string;
  redaction_log: string;
  pages: number;
}

export interface Settings {
  telemetry: boolean;
  version: string;
  kinds: string[];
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

export interface Job {
  docs: { path: string; redactions: Redaction[] }[];
  bates: Bates;
  out_dir: string;
  name_by_bates: boolean;
  dpi: number;
}

export interface ProgressEvent {
  file: number;
  files: number;
  page: number;
  pages: number;
}
