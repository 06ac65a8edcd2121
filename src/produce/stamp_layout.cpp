/*
 * Computes where the stamps of a page stand, how much room they take, and how far the page's
 * content must shrink to clear them. Text extents and anchors combine into boxes, the boxes give
 * the height of the stamps' band, and the band gives a scale about a fixed point. That shrink can
 * be applied to the objects of a page, to a rectangle, or in reverse to a point. Nearly all of it
 * works in display coordinates; only shrink_content maps into the page's own space.
 */
#include "produce/stamp_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/pdfium.h"
#include "pdf/pdfium_error.h"
#include "pdf/render.h"
#include "produce/stamp.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

using pdf::PdfiumApi;

// Helvetica's ascender and descender, for text the engine cannot measure.
constexpr float kEstimatedAscent = 0.72f;
constexpr float kEstimatedDescent = 0.21f;
constexpr float kEstimatedAdvance = 0.55f;

// Must be fine enough that the whole units taken by the device conversion cost little: 20 per
// point means steps of 0.05 points.
constexpr float kDeviceUnitsPerPoint = 20.0f;

// Range checks come before the cast because converting NaN or an out-of-range float to int is
// undefined.
int truncate_to_int(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

// Builds a text object for measuring only. It is never inserted, so the handle keeps ownership
// until return.
TextExtent measure_text(const OutputDocument& output, std::string_view text, pdf::FPDF_FONT font,
                        float size) {
  const pdf::Pdfium& engine = pdf::pdfium();
  // At size 10 this is 5.5 points per byte, 7.2 above the baseline and 2.1 below.
  TextExtent estimate{kEstimatedAdvance * size * static_cast<float>(text.size()),
                      kEstimatedAscent * size, kEstimatedDescent * size};
  pdf::PageObjectHandle object(
      engine.call(&PdfiumApi::FPDFPageObj_CreateTextObj, output.handle(), font, size));
  if (!object ||
      !engine.call(&PdfiumApi::FPDFText_SetText, object.get(), utf16_units(text).data())) {
    return estimate;
  }
  pdf::FS_QUADPOINTSF quad{};
  if (!engine.call(&PdfiumApi::FPDFPageObj_GetRotatedBounds, object.get(), &quad)) return estimate;
  auto [left, right] = std::minmax({quad.x1, quad.x2, quad.x3, quad.x4});
  // Here y grows upwards, so what hangs below the baseline is negative and its sign is flipped.
  // Text lying wholly above the baseline, such as a dash, gets a descent of 0 and its box still
  // reaches the baseline.
  auto [bottom, top] = std::minmax({quad.y1, quad.y2, quad.y3, quad.y4});
  // The object is not yet placed: its baseline is at 0.
  return {right - left, std::max(top, 0.0f), std::max(-bottom, 0.0f)};
}

DisplayPoint stamp_anchor(float width, float size, float margin, std::string_view position,
                          float page_width, float page_height) {
  // A code without a second letter, or with one other than 'c' or 'l', means right. For "br",
  // width 50, size 10 and margin 36 on a 612 x 792 page, the anchor is (526, 754); with 't' its y
  // would be 44.
  char side = position.size() >= 2 ? position[1] : 'r';
  float x = side == 'c'   ? (page_width - width) * 0.5f
            : side == 'l' ? margin
                          : page_width - margin - width;
  float y = !position.empty() && position[0] == 't' ? margin + 0.8f * size
                                                    : page_height - margin - 0.2f * size;
  return {x, y};
}

// Turns a baseline start into a top-left corner. An anchor of (526, 754) with width 50, ascent 7
// and descent 2 gives x 524, y 745, width 54 and height 13.
pdf::Rect stamp_box(const TextExtent& extent, DisplayPoint anchor) {
  return {anchor.x - kBackingPadding, anchor.y - extent.ascent - kBackingPadding,
          extent.width + 2 * kBackingPadding, extent.ascent + extent.descent + 2 * kBackingPadding};
}

// Follows stamp_page in font, trimming and position; if they differed, the boxes would not match
// the printed stamps.
StampBoxes stamp_boxes(const OutputDocument& output, const Bates& bates, std::string_view label,
                       float page_width, float page_height) {
  auto box_of = [&](std::string_view text, pdf::FPDF_FONT font, std::string_view position) {
    TextExtent extent = measure_text(output, text, font, bates.size);
    return stamp_box(extent, stamp_anchor(extent.width, bates.size, bates.margin, position,
                                          page_width, page_height));
  };
  StampBoxes boxes{box_of(label, output.regular(), bates.position), std::nullopt};
  std::string_view legend = trim_white_space(bates.legend);
  if (!legend.empty()) {
    boxes.legend = box_of(legend, output.bold(), legend_position(bates.position));
  }
  return boxes;
}

ContentShrink content_shrink(const StampBoxes& boxes, const Bates& bates, float page_width,
                             float page_height) {
  // Written as a negation so that NaN also ends here, with a scale of 1.
  if (!(page_height > 0)) return {};
  bool top = !bates.position.empty() && bates.position[0] == 't';
  // How far a box extends into the page from the stamps' edge; the deeper of the two boxes sets
  // the band.
  auto reach = [&](const pdf::Rect& box) { return top ? box.y + box.h : page_height - box.y; };
  float band = reach(boxes.number);
  if (boxes.legend) band = std::max(band, reach(*boxes.legend));
  band += kBandGap;
  // A bottom box starting at y 745 on a 792-point page reaches 47, so the band is 49 and the scale
  // 743 / 792, about 0.938. The content then ends at 743. The lower limit of 0.8 clears at most
  // 158.4 points here; a deeper band stays partly overlapped.
  float scale = std::clamp((page_height - band) / page_height, kSmallestContentScale, 1.0f);
  return {scale, {page_width * 0.5f, top ? page_height : 0.0f}};
}

// The result may lie off the page: with the top edge fixed and a scale of 0.8, y = 792 came from
// 990.
DisplayPoint before_shrink(const ContentShrink& shrink, DisplayPoint point) {
  if (!(shrink.scale > 0)) return point;
  return {shrink.fixed.x + (point.x - shrink.fixed.x) / shrink.scale,
          shrink.fixed.y + (point.y - shrink.fixed.y) / shrink.scale};
}

// `rect` is in fractions but the fixed point is in points, so that is converted first. With the
// bottom edge fixed and a scale of 0.9, a top of 0.5 moves to 0.55.
pdf::Rect after_shrink(const ContentShrink& shrink, const pdf::Rect& rect, float page_width,
                       float page_height) {
  if (!(page_width > 0 && page_height > 0)) return rect;
  float fixed_x = shrink.fixed.x / page_width;
  float fixed_y = shrink.fixed.y / page_height;
  return {fixed_x + (rect.x - fixed_x) * shrink.scale, fixed_y + (rect.y - fixed_y) * shrink.scale,
          rect.w * shrink.scale, rect.h * shrink.scale};
}

// Transforms every object the page holds, so it has to run before the stamps are inserted or they
// would shrink too.
Result<void> shrink_content(pdf::FPDF_PAGE page, const ContentShrink& shrink) {
  if (shrink.scale >= 1.0f) return {};
  const pdf::Pdfium& engine = pdf::pdfium();
  float page_width = engine.call(&PdfiumApi::FPDF_GetPageWidthF, page);
  float page_height = engine.call(&PdfiumApi::FPDF_GetPageHeightF, page);
  // A uniform scale about a point looks the same however the page is
  // turned: only the point needs mapping into the page's own space.
  double fixed_x = 0;
  double fixed_y = 0;
  if (!engine.call(&PdfiumApi::FPDF_DeviceToPage, page, 0, 0,
                   pdf::round_to_int(page_width * kDeviceUnitsPerPoint),
                   pdf::round_to_int(page_height * kDeviceUnitsPerPoint), 0,
                   truncate_to_int(shrink.fixed.x * kDeviceUnitsPerPoint),
                   truncate_to_int(shrink.fixed.y * kDeviceUnitsPerPoint), &fixed_x, &fixed_y)) {
    return fail(pdf::describe(pdf::PdfiumErrorKind::CoordinateConversion));
  }
  auto scale = static_cast<double>(shrink.scale);
  int count = engine.call(&PdfiumApi::FPDFPage_CountObjects, page);
  for (int index = 0; index < count; ++index) {
    pdf::FPDF_PAGEOBJECT object = engine.call(&PdfiumApi::FPDFPage_GetObject, page, index);
    if (object == nullptr) continue;
    // The offset holds the fixed point still: at scale 0.9 an x of 306 becomes 275.4 + 30.6 = 306.
    engine.call(&PdfiumApi::FPDFPageObj_Transform, object, scale, 0.0, 0.0, scale,
                fixed_x * (1 - scale), fixed_y * (1 - scale));
  }
  return {};
}

}  // namespace qm::produce
