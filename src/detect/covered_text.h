#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "detect/scan.h"
#include "pdf/document.h"
#include "pdf/page_text.h"

namespace qm::detect {

// The kind of hit for text that an earlier redaction only covered up: a
// dark box drawn over it while its characters stayed in the file, where
// anyone who selects them can read them.
inline constexpr std::string_view kCoveredKind = "covered";
inline constexpr float kCoveredConfidence = 0.95f;

// The hits of kind "covered" on a page whose text is `text`: runs of
// characters at least 80 % under a filled, opaque, dark rectangle (a path
// wider and taller than 4 points) that the page draws after them, or before
// them when their own fill is dark too (black highlighting), where that
// rectangle also renders dark. Light text drawn over a box, a box that is
// not dark, and boxes that only hide filler ("XXXX", "REDACTED") give
// none. A page that cannot be rendered gives none either: what cannot be
// confirmed is not reported.
std::vector<Hit> find_covered_text(const pdf::Page& page, const pdf::PageText& text,
                                   std::uint16_t page_number);

}  // namespace qm::detect
