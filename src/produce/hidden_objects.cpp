#include "produce/hidden_objects.h"

#include <algorithm>
#include <vector>

#include "pdf/handles.h"
#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_error.h"

namespace qm::produce {

using pdf::PdfiumApi;

Result<HiddenContent> remove_unseen_objects(pdf::FPDF_PAGE copy, const pdf::Page& source) {
  auto text = pdf::page_text(source);
  if (!text) return fail(text.error());
  auto ink = pdf::page_ink(source.handle(), *text);
  if (!ink) return fail(ink.error());
  if (ink->entangled) return HiddenContent::Entangled;
  if (ink->unseen.empty()) return HiddenContent::None;

  const pdf::Pdfium& engine = pdf::pdfium();
  // The unseen objects by their place in the source page's own list.
  std::vector<int> places;
  int count = engine.call(&PdfiumApi::FPDFPage_CountObjects, source.handle());
  for (int i = 0; i < count; ++i) {
    pdf::FPDF_PAGEOBJECT object = engine.call(&PdfiumApi::FPDFPage_GetObject, source.handle(), i);
    if (std::ranges::find(ink->unseen, object) != ink->unseen.end()) places.push_back(i);
  }
  if (places.size() != ink->unseen.size() ||
      engine.call(&PdfiumApi::FPDFPage_CountObjects, copy) < count) {
    return HiddenContent::Entangled;
  }
  // The last first, so the places of those still to go do not move.
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    pdf::FPDF_PAGEOBJECT object = engine.call(&PdfiumApi::FPDFPage_GetObject, copy, *place);
    if (object == nullptr || !engine.call(&PdfiumApi::FPDFPage_RemoveObject, copy, object)) {
      return fail(pdf::describe(pdf::PdfiumErrorKind::CallFailed));
    }
    pdf::PageObjectHandle removed(object);  // no longer the page's to release
  }
  return HiddenContent::Removed;
}

Result<void> replace_with_last_page(const OutputDocument& output, int index) {
  const pdf::Pdfium& engine = pdf::pdfium();
  int last = output.page_count() - 1;
  if (index < 0 || index >= last) return fail(pdf::describe(pdf::PdfiumErrorKind::CallFailed));
  engine.call(&PdfiumApi::FPDFPage_Delete, output.handle(), index);
  int moved = last - 1;
  if (!engine.call(&PdfiumApi::FPDF_MovePages, output.handle(), &moved, 1ul, index)) {
    return fail(pdf::describe(pdf::PdfiumErrorKind::CallFailed));
  }
  return {};
}

}  // namespace qm::produce
