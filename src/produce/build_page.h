#pragma once

#include <span>

#include "pdf/document.h"
#include "pdf/handles.h"
#include "produce/job.h"
#include "produce/output_document.h"
#include "util/result.h"

namespace qm::produce {

// Appends the output page for source page `index`: copied as vector content
// when it has no redaction, flattened to a picture at `dpi` when it has.
Result<pdf::PageHandle> build_page(const OutputDocument& output, const pdf::Document& source,
                                   int index, std::span<const Redaction* const> redactions,
                                   int dpi);

// Writes the objects added to the page into its content, so the saved file
// holds them; call once the page is complete, before it is closed.
Result<void> finish_page(pdf::FPDF_PAGE page);

}  // namespace qm::produce
