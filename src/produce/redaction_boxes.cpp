/*
 * Gives redaction rectangles a non-negative width and height, so that burning, labelling and text
 * checks all work on the same areas.
 */
#include "produce/redaction_boxes.h"

namespace qm::produce {

pdf::Rect covered_area(const pdf::Rect& rect) {
  pdf::Rect area = rect;
  // With x 0.5 and w -0.2, the area becomes x 0.3 and w 0.2.
  if (area.w < 0) {
    area.x += area.w;
    area.w = -area.w;
  }
  if (area.h < 0) {
    area.y += area.h;
    area.h = -area.h;
  }
  return area;
}

std::vector<pdf::Rect> redaction_boxes(std::span<const Redaction* const> redactions) {
  std::vector<pdf::Rect> boxes;
  for (const Redaction* redaction : redactions) {
    for (const pdf::Rect& rect : redaction->rects) boxes.push_back(covered_area(rect));
  }
  return boxes;
}

}  // namespace qm::produce
