// The production request, built from the documents with their marks that
// are on, the numbering as stamped, and the output and reading choices.
import type { Documents } from './documents.svelte';
import type { Numbering } from './numbering.svelte';
import type { OcrSettings } from './ocr.svelte';
import type { Output } from './output.svelte';
import type { DocEntry, Mark } from './docEntry.svelte';
import { filledLog } from './withholding';
import type { Reasons } from './reasons.svelte';
import type { Job, JobDoc, Redaction } from './types';

// A mark as the production burns it: what its boxes leave readable, and,
// for the sealed reference list alone, what it hides and of which kind.
function redactionOf(m: Mark, referenceList: boolean): Redaction {
  const redaction: Redaction = { page: m.page, rects: m.rects, label: m.label };
  if (m.kept) redaction.kept = m.kept;
  if (referenceList && m.text && m.kind) {
    redaction.kind = m.kind;
    redaction.text = m.text;
  }
  return redaction;
}

export interface JobParts {
  documents: Documents;
  numbering: Numbering;
  output: Output;
  ocr: OcrSettings;
  reasons: Reasons;
}

function jobDoc(d: DocEntry, referenceList: boolean): JobDoc {
  const doc: JobDoc = {
    path: d.path,
    sha256: d.sha256,
    redactions: d.marks.filter((m) => m.on).map((m) => redactionOf(m, referenceList)),
  };
  if (d.withhold) doc.withhold = { ...d.withhold };
  if (d.withheldPages.length > 0) doc.withheld_pages = d.withheldPages.map((p) => ({ ...p }));
  if (d.family) doc.family = d.family;
  const log = filledLog(d.log);
  if (log) doc.log = log;
  return doc;
}

export function productionJob({ documents, numbering, output, ocr, reasons }: JobParts): Job {
  const referenceList = output.prefs.referenceList === true;
  return {
    docs: documents.list.map((d) => jobDoc(d, referenceList)),
    bates: { ...numbering.bates },
    out_dir: output.root,
    name_by_bates: output.prefs.nameByBates,
    dpi: output.prefs.dpi,
    // Load files name pages by their Bates numbers: without numbers there are none.
    load_files: output.prefs.loadFiles === true && numbering.bates.enabled,
    // Stored before the switch existed, the preference reads as on.
    searchable_redacted: output.prefs.searchableRedacted !== false,
    stamp_backing: output.prefs.stampBacking !== false,
    stamp_margin: output.prefs.stampMargin === true,
    ...ocr.jobFields(),
    ...(referenceList ? { reference_list: true } : {}),
    reason_codes: reasons.own.map((c) => ({ ...c })),
  };
}
