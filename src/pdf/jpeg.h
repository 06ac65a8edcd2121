#pragma once

#include <cstdint>
#include <vector>

#include "pdf/render.h"
#include "util/result.h"

namespace qm::pdf {

inline constexpr int kViewerJpegQuality = 82;

// Encodes the image as a baseline JPEG file at `quality` (1 to 100).
Result<std::vector<std::uint8_t>> encode_jpeg(const RgbImage& image, int quality);

}  // namespace qm::pdf
