#pragma once

#include <cstdint>
#include <memory>

#include "pdf/document.h"
#include "util/result.h"

namespace qm::pdf {

// 8-bit RGB pixels, rows top to bottom. A pixel is R, G, B, followed by one
// unused byte when bytes_per_pixel is 4 (the engine's own layout, which the
// encoder reads as it is, so a render is never copied).
struct RgbImage {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  int bytes_per_pixel = 3;
  std::unique_ptr<std::uint8_t[]> pixels;

  static RgbImage allocate(int width, int height, int bytes_per_pixel);
  const std::uint8_t* at(int x, int y) const {
    return pixels.get() + static_cast<std::size_t>(y) * stride + x * bytes_per_pixel;
  }
};

// Renders the page as displayed at `width` pixels, on white, with its
// annotations and form fields.
Result<RgbImage> render_page(const Page& page, int width);

// Rounds half away from zero into int range: beyond it saturates, NaN is 0.
int round_to_int(float value);

}  // namespace qm::pdf
