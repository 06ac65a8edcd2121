#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "detect/scan.h"
#include "pdf/page_text.h"

namespace qm::detect {

// The kind of hit for text the file holds where the page shows nothing: in
// a layer that is off, clipped away, outside the page, painted over, or
// drawn elsewhere than where a reader of the file finds it.
inline constexpr std::string_view kHiddenKind = "hidden";
inline constexpr float kHiddenConfidence = 0.9f;

// One hit per run of hidden characters of `whole` (flags by position in
// `hidden`) that only white space separates, at the characters' cells.
std::vector<Hit> hidden_text_hits(const pdf::PageText& whole, const std::vector<bool>& hidden,
                                  std::uint16_t page_number);

}  // namespace qm::detect
