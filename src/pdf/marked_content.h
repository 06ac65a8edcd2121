#pragma once

#include "pdf/pdfium.h"
#include "util/result.h"

namespace qm::pdf {

// Text the program writes onto a page itself (redaction labels, Bates
// numbers, legends) is marked as an artifact: page furniture rather than
// the document's own content, as a reader of tagged PDF understands it.
// Checks of a produced page tell that text apart by the mark.
inline constexpr char kArtifactTag[] = "Artifact";

// Marks an object not yet inserted into a page.
Result<void> mark_as_artifact(FPDF_PAGEOBJECT object);

// Whether the object carries the artifact mark; for use inside
// Pdfium::locked, with its table.
bool is_artifact(const PdfiumApi& api, FPDF_PAGEOBJECT object);

}  // namespace qm::pdf
