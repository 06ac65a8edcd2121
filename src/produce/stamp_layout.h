#pragma once

#include <optional>
#include <string_view>

#include "pdf/handles.h"
#include "pdf/rect.h"
#include "produce/job.h"
#include "produce/output_document.h"
#include "util/result.h"

// Where a page's stamps stand and the room they need: one rule for the
// stamping, the white backing behind it, the shrinking of the page's
// content that clears the stamps' band, and the check of what a stamp
// would cover.
namespace qm::produce {

// The white drawn behind a stamp reaches this far beyond its text.
inline constexpr float kBackingPadding = 2.0f;  // points
// Between the stamps' band and the content shrunk to clear it.
inline constexpr float kBandGap = 2.0f;  // points
// However large the stamps, the content keeps at least this share of its size.
inline constexpr float kSmallestContentScale = 0.8f;

// A point on the page as displayed, in points from its top-left corner,
// y downwards.
struct DisplayPoint {
  float x = 0;
  float y = 0;
};

// A text's extent at its size: its width, and how far it reaches above
// and below its baseline.
struct TextExtent {
  float width = 0;
  float ascent = 0;
  float descent = 0;
};

// The extent of `text` set in `font` at `size`. When the engine cannot
// measure it, an estimate from the size and the text's length.
TextExtent measure_text(const OutputDocument& output, std::string_view text, pdf::FPDF_FONT font,
                        float size);

// The start of the baseline of a text `width` wide placed `margin` points in
// from the edges the position code names, on a page `page_width` ×
// `page_height` points as displayed.
DisplayPoint stamp_anchor(float width, float size, float margin, std::string_view position,
                          float page_width, float page_height);

// The box a stamp's text and its backing take, in points on the page as
// displayed (top-left origin, y downwards).
pdf::Rect stamp_box(const TextExtent& extent, DisplayPoint anchor);

// Both stamps of a page.
struct StampBoxes {
  pdf::Rect number;
  std::optional<pdf::Rect> legend;
};

StampBoxes stamp_boxes(const OutputDocument& output, const Bates& bates, std::string_view label,
                       float page_width, float page_height);

// Shrinking the content to clear the stamps' band: uniformly by `scale`
// about `fixed`, the middle of the edge across from the stamps, as the
// page is displayed. A scale of 1 changes nothing.
struct ContentShrink {
  float scale = 1;
  DisplayPoint fixed;
};

ContentShrink content_shrink(const StampBoxes& boxes, const Bates& bates, float page_width,
                             float page_height);

// Where a point of the shrunk page was before shrinking.
DisplayPoint before_shrink(const ContentShrink& shrink, DisplayPoint point);

// Where a rectangle (fractions of the page as displayed) lies once shrunk.
pdf::Rect after_shrink(const ContentShrink& shrink, const pdf::Rect& rect, float page_width,
                       float page_height);

// Shrinks everything on the page by `shrink`, turned as the page's own
// rotation requires.
Result<void> shrink_content(pdf::FPDF_PAGE page, const ContentShrink& shrink);

}  // namespace qm::produce
