// The production request, built from the documents with their marks that
// are on, the numbering as stamped, and the output and reading choices.
import type { Documents } from './documents.svelte';
import type { Numbering } from './numbering.svelte';
import type { OcrSettings } from './ocr.svelte';
import type { Output } from './output.svelte';
import type { DocEntry } from './docEntry.svelte';
import { filledLog } from './withholding';
import type { Reasons } from './reasons.svelte';
import type { Job, JobDoc } from './types';

export interface JobParts {
  documents: Documents;
  numbering: Numbering;
  output: Output;
  ocr: OcrSettings;
  reasons: Reasons;
}

function jobDoc(d: DocEntry): JobDoc {
  const doc: JobDoc = {
    path: d.path,
    sha256: d.sha256,
    redactions: d.marks.filter((m) => m.on).map((m) => ({ page: m.page, rects: m.rects, label: m.label })),
  };
  if (d.withhold) doc.withhold = { ...d.withhold };
  if (d.withheldPages.length > 0) doc.withheld_pages = d.withheldPages.map((p) => ({ ...p }));
  if (d.family) doc.family = d.family;
  const log = filledLog(d.log);
  if (log) doc.log = log;
  return doc;
}

export function productionJob({ documents, numbering, output, ocr, reasons }: JobParts): Job {
  return {
    docs: documents.list.map(jobDoc),
    bates: { ...numbering.bates },
    out_dir: output.root,
    name_by_bates: output.prefs.nameByBates,
    dpi: output.prefs.dpi,
    // Load files name pages by their Bates numbers: without numbers there are none.
    load_files: output.prefs.loadFiles === true && numbering.bates.enabled,
    // Stored before the switch existed, the preference reads as on.
    searchable_redacted: output.prefs.searchableRedacted !== false,
    ...ocr.jobFields(),
    reason_codes: reasons.own.map((c) => ({ ...c })),
  };
}
