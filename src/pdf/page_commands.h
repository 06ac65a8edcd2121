#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/words.h"
#include "util/result.h"

namespace qm::pdf {

inline constexpr int kMinImageWidth = 64;
inline constexpr int kMaxImageWidth = 4000;

// The page as a JPEG at `width` pixels, clamped to 64..4000, or narrower
// when a page that large cannot be rendered at that width.
Result<std::vector<std::uint8_t>> page_image(const std::string& path, std::uint16_t page,
                                             std::int32_t width);

// The words of the page as printed in text order with their rectangles.
Result<std::vector<Word>> page_words(const std::string& path, std::uint16_t page);

}  // namespace qm::pdf
