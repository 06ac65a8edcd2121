#pragma once

#include <cstdint>

namespace qm::ocr {

// A page image as the engine renders it with reversed byte order: 4 bytes a
// pixel (R, G, B and one byte the recogniser ignores), rows top to bottom.
struct RgbaView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
};

// The resolutions a page may be read at: below the lower one letters of
// ordinary sizes are too few pixels to read; above the upper one a page
// only grows, not its reading.
inline constexpr int kMinDpi = 50;
inline constexpr int kMaxDpi = 1200;

}  // namespace qm::ocr
