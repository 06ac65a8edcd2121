#pragma once

#include <optional>

#include "pdf/pdfium.h"
#include "pdf/rect.h"

namespace qm::pdf {

// The engine measures in page space: points, y upwards, before the page's
// own rotation. Everything we hand out is in fractions of the page as
// displayed. This is the bridge: a virtual device of 20 units per point on
// which the page is drawn as displayed, so positions on it are exact to
// 1/20 point.
struct PageDevice {
  inline static constexpr float kUnitsPerPoint = 20.0f;

  FPDF_PAGE page = nullptr;
  float width = 0;   // points, as displayed
  float height = 0;  // points, as displayed
  int device_width = 0;
  int device_height = 0;

  // For use inside Pdfium::locked, with its table.
  static PageDevice of(const PdfiumApi& api, FPDF_PAGE page);

  // The rectangle with these page-space edges as displayed, or nothing when
  // the engine cannot map it or it has no area.
  std::optional<Rect> displayed(const PdfiumApi& api, double left, double top, double right,
                                double bottom) const;
};

}  // namespace qm::pdf
