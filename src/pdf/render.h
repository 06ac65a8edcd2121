#pragma once

#include <cstdint>
#include <vector>

#include "pdf/document.h"
#include "util/result.h"

namespace qm::pdf {

// 8-bit RGB pixels, rows packed top to bottom.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Renders the page as displayed at `width` pixels, on white, with its
// annotations and form fields.
Result<RgbImage> render_page(const Page& page, int width);

// Rounds half away from zero into int range: beyond it saturates, NaN is 0.
int round_to_int(float value);

}  // namespace qm::pdf
