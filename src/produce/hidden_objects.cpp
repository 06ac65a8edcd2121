/*
 * Swaps a page of the output for the one appended last by deleting the old page and moving the
 * last into its place.
 */
#include "produce/hidden_objects.h"

#include "pdf/handles.h"
#include "pdf/pdfium_error.h"

namespace qm::produce {

using pdf::PdfiumApi;

Result<void> replace_with_last_page(const OutputDocument& output, int index) {
  const pdf::Pdfium& engine = pdf::pdfium();
  int last = output.page_count() - 1;
  if (index < 0 || index >= last) return fail(pdf::describe(pdf::PdfiumErrorKind::CallFailed));
  engine.call(&PdfiumApi::FPDFPage_Delete, output.handle(), index);
  // The deletion shifted the last page down by one: with 5 pages and index 1, page 4 is now page
  // 3.
  int moved = last - 1;
  if (!engine.call(&PdfiumApi::FPDF_MovePages, output.handle(), &moved, 1ul, index)) {
    return fail(pdf::describe(pdf::PdfiumErrorKind::CallFailed));
  }
  return {};
}

}  // namespace qm::produce
