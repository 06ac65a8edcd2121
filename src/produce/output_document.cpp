#include "produce/output_document.h"

#include "pdf/engine_error.h"
#include "pdf/save.h"

namespace qm::produce {

Result<OutputDocument> OutputDocument::create() {
  const pdf::Engine& engine = pdf::engine();
  pdf::DocumentHandle document(engine.call(&pdf::EngineApi::FPDF_CreateNewDocument));
  if (!document) return fail(pdf::describe(pdf::EngineErrorKind::DocumentCreation));

  pdf::FontHandle regular(
      engine.call(&pdf::EngineApi::FPDFText_LoadStandardFont, document.get(), "Helvetica"));
  pdf::FontHandle bold(
      engine.call(&pdf::EngineApi::FPDFText_LoadStandardFont, document.get(), "Helvetica-Bold"));
  if (!regular || !bold) return fail(pdf::describe(pdf::EngineErrorKind::FontLoading));
  return OutputDocument(std::move(document), std::move(regular), std::move(bold));
}

int OutputDocument::page_count() const {
  return pdf::engine().call(&pdf::EngineApi::FPDF_GetPageCount, document_.get());
}

Result<std::string> save_output_document(const OutputDocument& document) {
  constexpr int kPdf17 = 17;
  return pdf::save_document(document.handle(), kPdf17);
}

}  // namespace qm::produce
