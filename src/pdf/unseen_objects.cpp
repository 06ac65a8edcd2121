#include "pdf/unseen_objects.h"

#include <algorithm>
#include <vector>

#include "pdf/handles.h"
#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_error.h"

namespace qm::pdf {

Result<HiddenContent> remove_unseen_objects(FPDF_PAGE copy, const Page& source) {
  auto text = page_text(source);
  if (!text) return fail(text.error());
  auto ink = page_ink(source.handle(), *text);
  if (!ink) return fail(ink.error());
  if (ink->entangled) return HiddenContent::Entangled;
  if (ink->unseen.empty()) return HiddenContent::None;

  const Pdfium& engine = pdfium();
  // The unseen objects by their place in the source page's own list.
  std::vector<int> places;
  int count = engine.call(&PdfiumApi::FPDFPage_CountObjects, source.handle());
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT object = engine.call(&PdfiumApi::FPDFPage_GetObject, source.handle(), i);
    if (std::ranges::find(ink->unseen, object) != ink->unseen.end()) places.push_back(i);
  }
  if (places.size() != ink->unseen.size() ||
      engine.call(&PdfiumApi::FPDFPage_CountObjects, copy) < count) {
    return HiddenContent::Entangled;
  }
  // The last first, so the places of those still to go do not move.
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    FPDF_PAGEOBJECT object = engine.call(&PdfiumApi::FPDFPage_GetObject, copy, *place);
    if (object == nullptr || !engine.call(&PdfiumApi::FPDFPage_RemoveObject, copy, object)) {
      return fail(describe(PdfiumErrorKind::CallFailed));
    }
    PageObjectHandle removed(object);  // no longer the page's to release
  }
  return HiddenContent::Removed;
}

}  // namespace qm::pdf
