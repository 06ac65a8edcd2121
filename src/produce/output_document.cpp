/*
 * Creates an empty PDF with its two fonts through PDFium and turns the assembled document into
 * bytes. create() either yields all three handles or fails.
 */
#include "produce/output_document.h"

#include "pdf/pdfium_error.h"
#include "pdf/save.h"

namespace qm::produce {

Result<OutputDocument> OutputDocument::create() {
  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::DocumentHandle document(engine.call(&pdf::PdfiumApi::FPDF_CreateNewDocument));
  if (!document) return fail(pdf::describe(pdf::PdfiumErrorKind::DocumentCreation));

  pdf::FontHandle regular(
      engine.call(&pdf::PdfiumApi::FPDFText_LoadStandardFont, document.get(), "Helvetica"));
  pdf::FontHandle bold(
      engine.call(&pdf::PdfiumApi::FPDFText_LoadStandardFont, document.get(), "Helvetica-Bold"));
  // On failure the locals are destroyed in reverse order, so a font that did load is released
  // before the document it was loaded for.
  if (!regular || !bold) return fail(pdf::describe(pdf::PdfiumErrorKind::FontLoading));
  return OutputDocument(std::move(document), std::move(regular), std::move(bold));
}

int OutputDocument::page_count() const {
  return pdf::pdfium().call(&pdf::PdfiumApi::FPDF_GetPageCount, document_.get());
}

Result<std::string> save_output_document(const OutputDocument& document) {
  constexpr int kPdf17 = 17;
  return pdf::save_document(document.handle(), kPdf17);
}

}  // namespace qm::produce
