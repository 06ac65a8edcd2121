#include "detect/court_boxes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm::detect {
namespace {

// Cuts the box back to the side of `keep` where it loses least, so that
// the two no longer overlap.
void clear_of(pdf::Rect& box, const pdf::Rect& keep) {
  if (!pdf::overlap(box, keep)) return;
  const float right = box.x + box.w - keep.x;  // lost when the box ends where keep begins
  const float left = keep.x + keep.w - box.x;  // lost when it begins where keep ends
  const float below = box.y + box.h - keep.y;
  const float above = keep.y + keep.h - box.y;
  const float least = std::min({right, left, below, above});
  if (least == right) {
    box.w = keep.x - box.x;
    while (box.w > 0 && box.x + box.w > keep.x) box.w = std::nextafter(box.w, 0.0f);
  } else if (least == left) {
    float end = box.x + box.w;
    box.x = keep.x + keep.w;
    while (box.x < keep.x + keep.w) box.x = std::nextafter(box.x, 2.0f);
    box.w = end - box.x;
  } else if (least == below) {
    box.h = keep.y - box.y;
    while (box.h > 0 && box.y + box.h > keep.y) box.h = std::nextafter(box.h, 0.0f);
  } else {
    float end = box.y + box.h;
    box.y = keep.y + keep.h;
    while (box.y < keep.y + keep.h) box.y = std::nextafter(box.y, 2.0f);
    box.h = end - box.y;
  }
  box.w = std::max(box.w, 0.0f);
  box.h = std::max(box.h, 0.0f);
}

}  // namespace

void box_all_but_kept(const pdf::PageText& text, Span span, Hit& hit,
                      std::optional<KeptPart> part) {
  if (!part) return;
  std::vector<pdf::Rect> rects;
  for (const Span& hidden : part->hidden) {
    auto piece = span_rects(text, span.start + hidden.start, span.start + hidden.end);
    rects.insert(rects.end(), piece.begin(), piece.end());
  }
  if (rects.empty()) return;
  // Neighbouring characters' boxes overlap a little ("5" and "6" of
  // "123456789"): a box stops where a kept character begins.
  std::size_t kept_from = span.start;
  for (const Span& hidden : part->hidden) {
    for (const pdf::TextChar& c : pdf::chars_in(text, kept_from, span.start + hidden.start)) {
      if (!c.has_box) continue;
      for (pdf::Rect& rect : rects) clear_of(rect, c.box);
    }
    kept_from = span.start + hidden.end;
  }
  for (const pdf::TextChar& c : pdf::chars_in(text, kept_from, span.end)) {
    if (!c.has_box) continue;
    for (pdf::Rect& rect : rects) clear_of(rect, c.box);
  }
  hit.whole_rects = std::exchange(hit.rects, std::move(rects));
  hit.kept = std::move(part->kept);
  hit.shown = std::move(part->shown);
}

}  // namespace qm::detect
