/*
 * Has PDFium regenerate a page's content from its objects, turning a refusal into an error result.
 */
#include "produce/finish_page.h"

#include "pdf/pdfium.h"
#include "pdf/pdfium_error.h"

namespace qm::produce {

Result<void> finish_page(pdf::FPDF_PAGE page) {
  if (!pdf::pdfium().call(&pdf::PdfiumApi::FPDFPage_GenerateContent, page)) {
    return fail(pdf::describe(pdf::PdfiumErrorKind::CallFailed));
  }
  return {};
}

}  // namespace qm::produce
