// The review as the backend keeps it between runs: every document with its
// fingerprint and marks, the Redact tab's choices, the numbering and output
// settings, and where the user was. The backend checks every member, so
// what is sent here is only ever what a production would accept.
import { DocEntry, type Mark } from './docEntry.svelte';
import type { DocStatus } from './types';
import { defaultKinds, normaliseOutput } from './vocabulary';
import { filledLog } from './withholding';
import { SEARCH_TERM_KIND, type ReviewDoc, type ReviewMark, type ReviewRecord } from './wire';
import type { Workspace } from './workspace.svelte';

// A mark carries "text" when it is a word or a hit, and "kind" and "conf"
// when it is a hit.
export type { ReviewDoc, ReviewMark, ReviewRecord };

// A document as load_review answers it: checked against its file.
export interface LoadedDoc extends ReviewDoc {
  name: string;
  status: DocStatus;
  problem?: string;
}

export interface LoadedReview {
  path: string; // the review file it was read from
  saved: string; // when it was saved, as an ISO 8601 time in UTC
  summary: { documents: number; pages: number; redactions: number };
  review: Omit<ReviewRecord, 'documents'> & { documents: LoadedDoc[] };
}

export interface SavedReview {
  path: string;
  saved: string;
}

// A review a new one replaced, kept as a copy to reopen.
export interface RecentReview {
  path: string;
  saved: string;
  summary: LoadedReview['summary'];
  names: string[]; // the first few documents' file names
}

// What a file the user names for a review ends in; the review kept beside
// the settings is not such a file.
export const REVIEW_EXTENSION = '.quillmarch';

export function isNamedReview(path: string): boolean {
  return path.toLowerCase().endsWith(REVIEW_EXTENSION) && path.length > REVIEW_EXTENSION.length;
}

function markRecord(mark: Mark): ReviewMark {
  const record: ReviewMark = {
    page: mark.page,
    rects: mark.rects,
    label: mark.label,
    source: mark.source,
    on: mark.on,
  };
  if (mark.source !== 'manual') record.text = mark.text ?? '';
  if (mark.source === 'auto') {
    record.kind = mark.kind ?? SEARCH_TERM_KIND;
    record.conf = mark.conf ?? 0;
    if (mark.reviewed) record.reviewed = true;
    if (mark.readAs) record.read_as = mark.readAs;
  }
  if (mark.court) record.court = mark.court;
  if (mark.whole) record.whole_rects = mark.whole;
  if (mark.kept) record.kept = mark.kept;
  if (mark.initials) record.initials = mark.initials;
  if (mark.edited) record.edited = true;
  return record;
}

function docRecord(doc: DocEntry): ReviewDoc {
  const record: ReviewDoc = {
    path: doc.path,
    sha256: doc.sha256,
    bytes: doc.bytes,
    pages: doc.pages,
    scanned: doc.scanned,
    marks: doc.marks.map(markRecord),
  };
  if (doc.scannedAt !== undefined) record.scanned_at = Math.trunc(doc.scannedAt);
  if (doc.withhold) record.withhold = { code: doc.withhold.code, description: doc.withhold.description ?? '' };
  if (doc.withheldPages.length > 0) {
    record.withheld_pages = doc.withheldPages.map((p) => ({ page: p.page, code: p.code, description: p.description ?? '' }));
  }
  if (doc.family) record.family = doc.family;
  const log = filledLog(doc.log);
  if (log) record.log = log;
  return record;
}

// The review of the workspace as it stands.
export function reviewOf(ws: Workspace): ReviewRecord {
  const { documents, view, scanner, numbering, output } = ws;
  const doc = documents.doc;
  return {
    documents: documents.list.map(docRecord),
    current: doc
      ? { document: documents.current, page: Math.max(Math.min(view.page, doc.pages.length - 1), 0) }
      : { document: 0, page: 0 },
    redact: {
      kinds: [...new Set(scanner.kinds)],
      terms: scanner.terms,
      ...(scanner.courtRules ? { court_rules: true } : {}),
    },
    bates: { ...numbering.bates },
    output: { name_by_bates: output.prefs.nameByBates, dpi: output.prefs.dpi, load_files: output.prefs.loadFiles },
  };
}

function markFrom(record: ReviewMark, id: number): Mark {
  const mark: Mark = {
    id,
    page: record.page,
    rects: record.rects,
    label: record.label,
    source: record.source,
    on: record.on,
  };
  if (record.text !== undefined) mark.text = record.text;
  if (record.kind !== undefined) mark.kind = record.kind;
  if (record.conf !== undefined) mark.conf = record.conf;
  if (record.reviewed) mark.reviewed = true;
  if (record.court !== undefined) mark.court = record.court;
  if (record.whole_rects !== undefined) mark.whole = record.whole_rects;
  if (record.kept !== undefined) mark.kept = record.kept;
  if (record.initials !== undefined) mark.initials = record.initials;
  if (record.edited) mark.edited = true;
  if (record.read_as) mark.readAs = record.read_as;
  return mark;
}

function docFrom(record: LoadedDoc, ws: Workspace): DocEntry {
  const doc = new DocEntry(record);
  doc.marks = record.marks.map((m) => markFrom(m, ws.marks.nextId()));
  doc.scannedAt = record.scanned_at;
  doc.status = record.status;
  doc.problem = record.problem ?? '';
  // Reviews saved before withholding existed have none of these.
  doc.withhold = record.withhold ? { ...record.withhold } : undefined;
  doc.withheldPages = (record.withheld_pages ?? []).map((p) => ({ ...p }));
  doc.family = record.family ?? '';
  doc.log = { ...(record.log ?? {}) };
  return doc;
}

// Puts a review brought back into the workspace, in place of what was there.
export function restoreReview(ws: Workspace, loaded: LoadedReview): void {
  const { review } = loaded;
  const { scanner, output } = ws;
  ws.documents.replaceAll(
    review.documents.map((d) => docFrom(d, ws)),
    review.current.document,
  );
  scanner.kinds = [...review.redact.kinds];
  scanner.terms = review.redact.terms;
  scanner.courtRules = review.redact.court_rules === true;
  ws.numbering.prefs = { ...review.bates };
  // Preferences the review does not carry stay as they are.
  output.prefs = normaliseOutput({
    ...output.prefs,
    nameByBates: review.output.name_by_bates,
    dpi: review.output.dpi,
    loadFiles: review.output.load_files,
  });
  if (review.current.page > 0) ws.view.showPage(review.current.page);
}

// Empties the workspace for a new review: no documents, the Redact tab's
// choices as a first start has them. Numbering and output stay as the
// preferences hold them.
export function clearReview(ws: Workspace): void {
  ws.documents.replaceAll([], 0);
  ws.scanner.kinds = [...defaultKinds];
  ws.scanner.terms = '';
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// "14 Dec 17:02" in local time; the year only when it is not this year's.
export function savedTime(iso: string, now: Date = new Date()): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  const two = (n: number) => String(n).padStart(2, '0');
  const year = at.getFullYear() === now.getFullYear() ? '' : ` ${at.getFullYear()}`;
  return `${at.getDate()} ${MONTHS[at.getMonth()]}${year} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

function counted(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

// "7 files · 146 pages · 23 redactions · saved 14 Dec 17:02"
export function summaryLine(loaded: Pick<LoadedReview, 'summary' | 'saved'>, now: Date = new Date()): string {
  const { documents, pages, redactions } = loaded.summary;
  const parts = [
    counted(documents, 'file', 'files'),
    counted(pages, 'page', 'pages'),
    counted(redactions, 'redaction', 'redactions'),
  ];
  const when = savedTime(loaded.saved, now);
  if (when) parts.push(`saved ${when}`);
  return parts.join(' · ');
}

// What a document's row says when its file is not as it was reviewed.
export const statusWords: Record<Exclude<DocStatus, 'ok'>, string> = {
  changed: 'changed since review',
  missing: 'missing',
  unreadable: 'cannot be read',
};

// Why a production cannot include the document yet, naming it.
export function refusalOf(doc: { name: string; path: string; status: DocStatus; problem?: string }): string {
  switch (doc.status) {
    case 'changed':
      return `${doc.name} changed since the review was saved. Open it again from its row to check its redactions before producing.`;
    case 'missing':
      return `${doc.name} is missing: nothing is at ${doc.path} now. Put it back and open it again from its row, or remove it.`;
    case 'unreadable':
      return `${doc.name} cannot be read${doc.problem ? ` (${doc.problem})` : ''}. Open it again from its row once it can be, or remove it.`;
    default:
      return '';
  }
}
