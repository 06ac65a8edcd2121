#pragma once

#include <span>
#include <vector>

#include "pdf/rect.h"
#include "produce/job.h"

namespace qm::produce {

// The area a redaction rectangle covers. A rectangle with a negative width
// or height reaches the other way from its corner: it still covers what it
// shows, rather than nothing.
pdf::Rect covered_area(const pdf::Rect& rect);

// The areas of every rectangle of the page's redactions, in job order.
std::vector<pdf::Rect> redaction_boxes(std::span<const Redaction* const> redactions);

}  // namespace qm::produce
