#pragma once

#include <optional>

#include "detect/court_rules.h"
#include "detect/regex.h"
#include "detect/scan.h"
#include "pdf/page_text.h"

namespace qm::detect {

// Boxes the hidden part of a hit alone (`part`, its spans relative to the
// hit's, found at `span` of the page's text), from its own characters'
// boxes, so the kept digits stay clear on every line and at every page
// rotation: the hit's boxes become those, its whole boxes move to
// `whole_rects`. A hit the rules keep nothing of stays boxed whole.
void box_all_but_kept(const pdf::PageText& text, Span span, Hit& hit, std::optional<KeptPart> part);

}  // namespace qm::detect
