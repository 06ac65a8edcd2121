#pragma once

#include <cstdint>

namespace qm::ocr {

// A page image the recogniser reads: 8-bit grey (1 byte a pixel) or R, G, B
// and one ignored byte (4 bytes a pixel), rows top to bottom.
struct ImageView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  int bytes_per_pixel = 1;
};

// The resolutions a page may be read at: below the lower one letters of
// ordinary sizes are too few pixels to read; above the upper one a page
// only grows, not its reading.
inline constexpr int kMinDpi = 50;
inline constexpr int kMaxDpi = 1200;

}  // namespace qm::ocr
