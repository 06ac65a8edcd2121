#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "produce/job.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::produce {

// A pixel is ink when its darkest channel is at most this, of 255: light
// enough greys are paper tone or a faint edge of anti-aliasing.
inline constexpr unsigned kMaxInkChannel = 200;
// A stamp covers content when at least this many pixels under its box are
// ink (at kCoverPixelsPerPoint): a speck of dust on a scan is not content.
inline constexpr int kFewestInkPixels = 4;
inline constexpr float kCoverPixelsPerPoint = 2.0f;

// The pages (counted from 0) of a document on which the Bates number, and
// on which the legend, would lie over the page's own ink: what is drawn in
// the stamp's box, forms and comments included, on the page as it will be
// produced. With `margin` (the job's stamp_margin) the content is first
// shrunk clear of the stamps, as the production does.
struct StampCover {
  std::vector<int> number;
  std::vector<int> legend;
};

// `first_number` is the Bates number of the document's first page.
Result<StampCover> stamp_cover(const std::string& path, const Bates& bates,
                               std::uint64_t first_number, bool margin, std::stop_token stop = {});

Json to_json(const StampCover& cover);

}  // namespace qm::produce
