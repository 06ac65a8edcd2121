/*
 * Builds an output page by one of two routes, vector copy or picture, depending on whether it has
 * redactions, and writes a completed page's objects into its content.
 */
#include "produce/build_page.h"

#include "pdf/engine_error.h"
#include "produce/copy_page.h"
#include "produce/raster_page.h"

namespace qm::produce {

Result<pdf::PageHandle> build_page(const OutputDocument& output, const pdf::Document& source,
                                   int index, std::span<const Redaction* const> redactions,
                                   int dpi) {
  // A page without redactions ignores `dpi`.
  if (redactions.empty()) return copy_page(output, source, index);
  return raster_page(output, source, index, redactions, dpi);
}

Result<void> finish_page(pdf::FPDF_PAGE page) {
  if (!pdf::engine().call(&pdf::EngineApi::FPDFPage_GenerateContent, page)) {
    return fail(pdf::describe(pdf::EngineErrorKind::CallFailed));
  }
  return {};
}

}  // namespace qm::produce
