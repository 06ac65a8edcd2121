/*
 * Measures how much of given page areas renders dark, by drawing the page's parts and counting
 * pixels. Areas arrive as fractions of the page, and a scale fixed once per call turns them into
 * whole pixels on one common grid. Each area yields two pixel boxes: an outer one that is drawn
 * and an inner one that is judged, so the judged pixels always lie within the drawn part. Areas
 * are drawn one by one or, when there are many, as one part around them all, and the counting is
 * the same either way.
 */
#include "pdf/dark_area.h"

#include <algorithm>
#include <cmath>

#include "pdf/pdfium_error.h"
#include "pdf/render.h"

namespace qm::pdf {
namespace {

// More areas than this on one page are drawn together, as one part, so a
// page of thousands of boxes costs one drawing rather than thousands.
constexpr std::size_t kMaxSeparateParts = 16;

// Pixel bounds [x0, x1) × [y0, y1) on the page drawn whole.
struct Pixels {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Also true for crossed bounds: an area from 10.2 to 10.8 rounds inward to x0 = 11, x1 = 10.
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The page drawn whole at the check's scale, which only places the parts.
struct Scale {
  float pixels_per_point = 1;
  int width = 0;
  int height = 0;
};

Scale check_scale(const Page& page) {
  double area = static_cast<double>(page.width()) * page.height();
  double pixels_per_point = 1;
  if (area > static_cast<double>(kMaxCheckPixels)) {
    // The root spreads the reduction over both sides: 8192 by 8192 points is four times the limit,
    // so the scale is 0.5 and the grid 4096 by 4096.
    pixels_per_point = std::sqrt(static_cast<double>(kMaxCheckPixels) / area);
  }
  Scale scale{static_cast<float>(pixels_per_point), 0, 0};
  // Uses the scale already narrowed to float, the same value the drawing gets, so grid and picture
  // agree.
  scale.width = round_to_int(page.width() * scale.pixels_per_point);
  scale.height = round_to_int(page.height() * scale.pixels_per_point);
  return scale;
}

int clamp_to(float value, int side) {
  // Clamping would pass NaN through, and converting it to int is undefined. As 0 it leaves a right
  // or bottom bound at 0, which makes the box empty.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(side)));
}

// The pixels an area touches, and those wholly inside it: pixels on its
// edge mix it with what lies beyond, so only the inner ones are judged.
Pixels touched(const Rect& area, const Scale& scale) {
  // Rounds outward where inside() rounds inward: edges at 60.6 and 120.6 give [60, 121) here and
  // [61, 120) there.
  return {clamp_to(std::floor(area.x * scale.width), scale.width),
          clamp_to(std::floor(area.y * scale.height), scale.height),
          clamp_to(std::ceil((area.x + area.w) * scale.width), scale.width),
          clamp_to(std::ceil((area.y + area.h) * scale.height), scale.height)};
}

Pixels inside(const Rect& area, const Scale& scale) {
  return {clamp_to(std::ceil(area.x * scale.width), scale.width),
          clamp_to(std::ceil(area.y * scale.height), scale.height),
          clamp_to(std::floor((area.x + area.w) * scale.width), scale.width),
          clamp_to(std::floor((area.y + area.h) * scale.height), scale.height)};
}

Pixels joined(const Pixels& a, const Pixels& b) {
  // An empty box must not take part in the minimum, or the initial all-zero one would stretch the
  // result to the page's top-left corner.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Part of the page drawn at the check's scale.
struct Part {
  // Pixel (bounds.x0, bounds.y0) of the page is pixel (0, 0) of the picture.
  Pixels bounds;
  RgbImage picture;
};

Result<Part> draw(const Page& page, const Scale& scale, const Pixels& bounds) {
  // Back from whole pixels to fractions of the page, so the region starts and ends on pixel
  // boundaries of the grid. Needs a scale with non-zero sides.
  Rect shown{static_cast<float>(bounds.x0) / static_cast<float>(scale.width),
             static_cast<float>(bounds.y0) / static_cast<float>(scale.height),
             static_cast<float>(bounds.x1 - bounds.x0) / static_cast<float>(scale.width),
             static_cast<float>(bounds.y1 - bounds.y0) / static_cast<float>(scale.height)};
  auto picture = render_region(page, shown, scale.pixels_per_point);
  if (!picture) return fail(picture.error());
  return Part{bounds, std::move(*picture)};
}

// Expects `judged` to lie within the part's bounds, since only the upper side of the picture index
// is limited.
std::optional<double> share_in(const Part& part, const Pixels& judged, const Scale& scale,
                               std::span<const Rect> left_out) {
  float pixel_w = 1.0f / static_cast<float>(scale.width);
  float pixel_h = 1.0f / static_cast<float>(scale.height);
  auto meets = [&](const Rect& r, int x, int y) {
    float fx = static_cast<float>(x) * pixel_w;
    float fy = static_cast<float>(y) * pixel_h;
    // Strict comparisons: a rectangle that merely shares an edge with the pixel does not leave it
    // out.
    return fx < r.x + r.w && r.x < fx + pixel_w && fy < r.y + r.h && r.y < fy + pixel_h;
  };
  std::size_t dark = 0, all = 0;
  for (int y = judged.y0; y < judged.y1; ++y) {
    for (int x = judged.x0; x < judged.x1; ++x) {
      if (std::ranges::any_of(left_out, [&](const Rect& r) { return meets(r, x, y); })) continue;
      // Keeps the index in range if the picture came out a pixel smaller than the bounds.
      int px = std::min(x - part.bounds.x0, part.picture.width - 1);
      int py = std::min(y - part.bounds.y0, part.picture.height - 1);
      const std::uint8_t* p = part.picture.at(px, py);
      ++all;
      if (luminance(p[0], p[1], p[2]) <= kMaxDarkLuminance) ++dark;
    }
  }
  // Each pixel may have been left out; no answer is different from a share of 0.
  if (all == 0) return std::nullopt;
  return static_cast<double>(dark) / static_cast<double>(all);
}

}  // namespace

double luminance(unsigned red, unsigned green, unsigned blue) {
  // The weights add up to 1, so the result stays within 0 to 255. Pure red gives about 76, which
  // is within the dark limit of 80; pure yellow gives about 226.
  return 0.299 * red + 0.587 * green + 0.114 * blue;
}

Result<std::vector<std::optional<double>>> dark_shares(const Page& page,
                                                       std::span<const Rect> areas,
                                                       std::span<const Rect> left_out) {
  // One entry per area, in the same order; those skipped below stay without a value.
  std::vector<std::optional<double>> shares(areas.size());
  Scale scale = check_scale(page);
  if (scale.width <= 0 || scale.height <= 0) return shares;

  std::vector<Pixels> judged;
  Pixels together;
  for (const Rect& area : areas) {
    judged.push_back(inside(area, scale));
    // Areas with nothing to judge don't widen the common part, so a sliver in a far corner adds no
    // drawing.
    if (!judged.back().empty()) together = joined(together, touched(area, scale));
  }
  std::optional<Part> shared;
  // Sixteen areas are still drawn separately, seventeen together; areas with nothing to judge
  // count too.
  if (areas.size() > kMaxSeparateParts && !together.empty()) {
    auto part = draw(page, scale, together);
    if (!part) return fail(part.error());
    shared = std::move(*part);
  }
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (judged[i].empty()) continue;
    if (shared) {
      shares[i] = share_in(*shared, judged[i], scale, left_out);
      continue;
    }
    auto part = draw(page, scale, touched(areas[i], scale));
    // One failed drawing fails the whole call, and shares already found are dropped.
    if (!part) return fail(part.error());
    shares[i] = share_in(*part, judged[i], scale, left_out);
  }
  return shares;
}

}  // namespace qm::pdf
