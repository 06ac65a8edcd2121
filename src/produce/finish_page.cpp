#include "produce/finish_page.h"

#include "pdf/engine.h"
#include "pdf/engine_error.h"

namespace qm::produce {

Result<void> finish_page(pdf::FPDF_PAGE page) {
  if (!pdf::engine().call(&pdf::EngineApi::FPDFPage_GenerateContent, page)) {
    return fail(pdf::describe(pdf::EngineErrorKind::CallFailed));
  }
  return {};
}

}  // namespace qm::produce
