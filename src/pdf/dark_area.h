#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/document.h"
#include "pdf/rect.h"
#include "util/result.h"

namespace qm::pdf {

// Dark: a luminance at most this, of 255. Black, dark grey and navy are
// dark; mid grey (128) and the colours of highlighting are not. Both the
// search for boxes that hide text and the check of burned boxes judge by it.
inline constexpr double kMaxDarkLuminance = 80;

double luminance(unsigned red, unsigned green, unsigned blue);

// Checks of what a page shows look at it at 72 dpi: a point a pixel. A page
// so large that this would take more than this many pixels is looked at
// smaller, so a poster-sized page costs no more than a large sheet.
inline constexpr std::int64_t kMaxCheckPixels = std::int64_t{1} << 24;

// For each area (fractions of the page as displayed), the share of the
// pixels lying wholly inside it that render dark, leaving out pixels that
// meet any of `left_out`; nothing for an area with no pixel left to judge
// (thinner than a pixel, off the page, or not a number). Only the areas
// are drawn, not the whole page: on a flattened page that spares most of
// the work of scaling its picture.
Result<std::vector<std::optional<double>>> dark_shares(const Page& page,
                                                       std::span<const Rect> areas,
                                                       std::span<const Rect> left_out = {});

}  // namespace qm::pdf
