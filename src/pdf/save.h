#pragma once

#include <optional>
#include <string>

#include "pdf/pdfium_api.h"
#include "util/result.h"

namespace qm::pdf {

// The complete bytes of the document as the engine writes it (not an
// incremental update). With a version, FPDF_SaveWithVersion writes that PDF
// version (17 for 1.7); without one the document keeps its own.
Result<std::string> save_document(FPDF_DOCUMENT document,
                                  std::optional<int> version = std::nullopt);

}  // namespace qm::pdf
