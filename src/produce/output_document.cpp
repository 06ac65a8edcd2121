#include "produce/output_document.h"

#include "pdf/engine_error.h"
#include "pdf/save.h"

namespace qm::produce {

Result<OutputDocument> OutputDocument::create() {
  const pdf::Engine& engine = pdf::engine();
  unsigned long error = 0;
  pdf::DocumentHandle document(engine.locked([&](const pdf::EngineApi& api) {
    pdf::FPDF_DOCUMENT created = api.FPDF_CreateNewDocument();
    if (created == nullptr) error = api.FPDF_GetLastError();
    return created;
  }));
  if (!document) return fail(pdf::describe(pdf::engine_error_from_code(error)));

  pdf::FontHandle regular(
      engine.call(&pdf::EngineApi::FPDFText_LoadStandardFont, document.get(), "Helvetica"));
  pdf::FontHandle bold(
      engine.call(&pdf::EngineApi::FPDFText_LoadStandardFont, document.get(), "Helvetica-Bold"));
  if (!regular || !bold) return fail(pdf::describe(pdf::EngineErrorKind::Unknown));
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
