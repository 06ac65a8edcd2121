#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pdf/document.h"
#include "pdf/rect.h"
#include "pdf/render.h"

namespace qm::pdf {

// Dark: a luminance at most this, of 255. Black, dark grey and navy are
// dark; mid grey (128) and the colours of highlighting are not. Both the
// search for boxes that hide text and the check of burned boxes judge by it.
inline constexpr double kMaxDarkLuminance = 80;

double luminance(unsigned red, unsigned green, unsigned blue);

// Checks of what a page shows look at it at 72 dpi: a point a pixel. A page
// so large that this would take more than this many pixels is drawn
// smaller, so a poster-sized page costs no more memory than a large sheet.
inline constexpr std::int64_t kMaxCheckPixels = std::int64_t{1} << 24;

// The page as displayed at 72 dpi, or as large as kMaxCheckPixels allows.
Result<RgbImage> render_for_checks(const Page& page);

// The share of the picture's pixels lying wholly inside `area` (fractions
// of the picture) that are dark, leaving out pixels that meet any of
// `left_out`; nothing when no pixel is left to judge (an area thinner than
// a pixel, off the picture, or not a number).
std::optional<double> dark_share(const RgbImage& picture, const Rect& area,
                                 std::span<const Rect> left_out = {});

}  // namespace qm::pdf
