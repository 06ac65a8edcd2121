#include "pdf/marked_content.h"

#include <array>
#include <string_view>

#include "pdf/pdfium_error.h"

namespace qm::pdf {
namespace {

// The engine answers a mark's name as UTF-16 with a terminating zero; room
// for the artifact tag and one more unit tells a longer name apart.
constexpr std::string_view kTag = kArtifactTag;
constexpr std::size_t kNameUnits = kTag.size() + 2;

bool named_artifact(const PdfiumApi& api, FPDF_PAGEOBJECTMARK mark) {
  std::array<unsigned short, kNameUnits> name{};
  unsigned long length = 0;
  if (!api.FPDFPageObjMark_GetName(mark, name.data(), sizeof name, &length)) return false;
  if (length != (kTag.size() + 1) * sizeof(unsigned short)) return false;
  for (std::size_t i = 0; i < kTag.size(); ++i) {
    if (name[i] != static_cast<unsigned char>(kTag[i])) return false;
  }
  return true;
}

}  // namespace

Result<void> mark_as_artifact(FPDF_PAGEOBJECT object) {
  if (pdfium().call(&PdfiumApi::FPDFPageObj_AddMark, object, kArtifactTag) == nullptr) {
    return fail(describe(PdfiumErrorKind::CallFailed));
  }
  return {};
}

bool is_artifact(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  if (object == nullptr) return false;
  int count = api.FPDFPageObj_CountMarks(object);
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECTMARK mark = api.FPDFPageObj_GetMark(object, static_cast<unsigned long>(i));
    if (mark != nullptr && named_artifact(api, mark)) return true;
  }
  return false;
}

}  // namespace qm::pdf
