// The production request, built from the documents with their marks that
// are on, the numbering as stamped, and the output and reading choices.
import type { Documents } from './documents.svelte';
import type { Numbering } from './numbering.svelte';
import type { OcrSettings } from './ocr.svelte';
import type { Output } from './output.svelte';
import type { Job } from './types';

export interface JobParts {
  documents: Documents;
  numbering: Numbering;
  output: Output;
  ocr: OcrSettings;
}

export function productionJob({ documents, numbering, output, ocr }: JobParts): Job {
  return {
    docs: documents.list.map((d) => ({
      path: d.path,
      sha256: d.sha256,
      redactions: d.marks.filter((m) => m.on).map((m) => ({ page: m.page, rects: m.rects, label: m.label })),
    })),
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
  };
}
