#pragma once

#include <optional>
#include <vector>

#include "pdf/page_device.h"
#include "pdf/pdfium.h"
#include "pdf/rect.h"

namespace qm::pdf {

// One object of a page, in the order the page draws it: what lies later in
// that order is painted over what lies earlier.
struct DrawnObject {
  FPDF_PAGEOBJECT object = nullptr;
  int kind = 0;   // FPDFPageObj_GetType's answer: kPageObjectText, kPageObjectPath, ...
  int order = 0;  // 0 for the first object drawn
  std::optional<Rect> bounds;  // as displayed, when the engine knows them
};

// Every object of the page in drawing order, the contents of form objects
// in their place (a form is drawn where it stands, its contents one after
// another). For use inside Pdfium::locked, with its table.
std::vector<DrawnObject> drawn_objects(const PdfiumApi& api, const PageDevice& device);

}  // namespace qm::pdf
