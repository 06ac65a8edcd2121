#pragma once

#include "pdf/pdfium_api.h"
#include "util/result.h"

namespace qm::produce {

// Writes the objects added to the page into its content, so the saved file
// holds them; call once the page is complete, before it is closed.
Result<void> finish_page(pdf::FPDF_PAGE page);

}  // namespace qm::produce
