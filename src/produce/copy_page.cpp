#include "produce/copy_page.h"

#include <numeric>
#include <vector>

#include "pdf/pdfium_error.h"
#include "pdf/printed_page.h"

namespace qm::produce {
namespace {

using pdf::PdfiumApi;
using pdf::PdfiumErrorKind;

// Appends `count` pages of `from` starting at `first` to the end of `output`.
Result<void> import_run(const OutputDocument& output, pdf::FPDF_DOCUMENT from, int first,
                        int count) {
  if (count <= 0) return {};
  std::vector<int> indices(static_cast<std::size_t>(count));
  std::iota(indices.begin(), indices.end(), first);
  if (!pdf::pdfium().call(&PdfiumApi::FPDF_ImportPagesByIndex, output.handle(), from,
                          indices.data(), static_cast<unsigned long>(indices.size()),
                          output.page_count())) {
    return fail(pdf::describe(PdfiumErrorKind::PageImport));
  }
  return {};
}

}  // namespace

Result<void> import_pages(const OutputDocument& output, const pdf::Document& source, int first,
                          int count) {
  // As the scan reads them: with the appearances a viewer would build.
  for (int index = first; index < first + count; ++index) {
    pdf::build_missing_appearances(source, index);
  }
  return import_run(output, source.handle(), first, count);
}

Result<pdf::PageHandle> flatten_copied_page(const OutputDocument& output, int index) {
  return pdf::flatten_for_print(output.handle(), index);
}

}  // namespace qm::produce
