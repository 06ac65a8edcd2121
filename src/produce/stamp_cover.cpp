#include "produce/stamp_cover.h"

#include <algorithm>

#include "pdf/document.h"
#include "pdf/render.h"
#include "produce/naming.h"
#include "produce/output_document.h"
#include "produce/sources.h"
#include "produce/stamp_layout.h"

namespace qm::produce {
namespace {

// The part of the source page that ends up under `box` (points on the page
// as displayed), as fractions of the page.
pdf::Rect source_region(const pdf::Rect& box, const ContentShrink& shrink, float width,
                        float height) {
  DisplayPoint top_left = before_shrink(shrink, {box.x, box.y});
  DisplayPoint bottom_right = before_shrink(shrink, {box.x + box.w, box.y + box.h});
  return {top_left.x / width, top_left.y / height, (bottom_right.x - top_left.x) / width,
          (bottom_right.y - top_left.y) / height};
}

// Whether the region, clipped to the page, holds ink. A region wholly off
// the page holds none.
Result<bool> holds_ink(const pdf::Page& page, pdf::Rect region) {
  float left = std::max(region.x, 0.0f);
  float top = std::max(region.y, 0.0f);
  float right = std::min(region.x + region.w, 1.0f);
  float bottom = std::min(region.y + region.h, 1.0f);
  if (!(right > left && bottom > top)) return false;
  auto image =
      pdf::render_region(page, {left, top, right - left, bottom - top}, kCoverPixelsPerPoint);
  // Thinner than a pixel at this scale: too small to hide anything.
  if (!image) return false;
  int ink = 0;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const std::uint8_t* pixel = image->at(x, y);
      if (std::min({pixel[0], pixel[1], pixel[2]}) <= kMaxInkChannel && ++ink >= kFewestInkPixels) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

Result<StampCover> stamp_cover(const std::string& path, const Bates& bates,
                               std::uint64_t first_number, bool margin, std::stop_token stop) {
  auto document = pdf::Document::open(path);
  if (!document) return fail(document.error());
  // Measures the stamps in the fonts they are printed in.
  auto fonts = OutputDocument::create();
  if (!fonts) return fail(fonts.error());
  StampCover cover;
  for (int index = 0; index < document->page_count(); ++index) {
    if (stop.stop_requested()) return fail(kCancelledMessage);
    auto page = document->load_page(index);
    if (!page) return fail(page.error());
    float width = page->width();
    float height = page->height();
    if (!(width > 0 && height > 0)) continue;
    std::string label = bates_label(bates, first_number + static_cast<std::uint64_t>(index));
    StampBoxes boxes = stamp_boxes(*fonts, bates, label, width, height);
    ContentShrink shrink = margin ? content_shrink(boxes, bates, width, height) : ContentShrink{};
    auto number = holds_ink(*page, source_region(boxes.number, shrink, width, height));
    if (!number) return fail(number.error());
    if (*number) cover.number.push_back(index);
    if (boxes.legend) {
      auto legend = holds_ink(*page, source_region(*boxes.legend, shrink, width, height));
      if (!legend) return fail(legend.error());
      if (*legend) cover.legend.push_back(index);
    }
  }
  return cover;
}

Json to_json(const StampCover& cover) {
  return {{"number", cover.number}, {"legend", cover.legend}};
}

}  // namespace qm::produce
