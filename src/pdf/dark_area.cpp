#include "pdf/dark_area.h"

#include <algorithm>
#include <cmath>

#include "pdf/engine_error.h"

namespace qm::pdf {
namespace {

// The pixels [first, last) whose whole extent lies inside [start, end) of
// a side `pixels` long, the fractions scaled to pixels. Pixels on the edge
// mix the area with what lies beyond it, so they are not judged.
std::pair<int, int> inner_pixels(float start, float end, int pixels) {
  float low = std::ceil(start * static_cast<float>(pixels));
  float high = std::floor(end * static_cast<float>(pixels));
  if (!(low < high)) return {0, 0};
  float side = static_cast<float>(pixels);
  return {static_cast<int>(std::clamp(low, 0.0f, side)),
          static_cast<int>(std::clamp(high, 0.0f, side))};
}

bool meets(const Rect& r, float x, float y, float w, float h) {
  return x < r.x + r.w && r.x < x + w && y < r.y + r.h && r.y < y + h;
}

}  // namespace

double luminance(unsigned red, unsigned green, unsigned blue) {
  return 0.299 * red + 0.587 * green + 0.114 * blue;
}

Result<RgbImage> render_for_checks(const Page& page) {
  double width = page.width();
  double height = page.height();
  double widest = height > 0 ? std::sqrt(static_cast<double>(kMaxCheckPixels) * width / height) : 0;
  int wanted = round_to_int(static_cast<float>(std::min(width, std::floor(widest))));
  int fitting = largest_fitting_width(page.width(), page.height(), wanted);
  if (fitting <= 0) return fail(describe(EngineErrorKind::PageTooLarge));
  return render_page(page, fitting);
}

std::optional<double> dark_share(const RgbImage& picture, const Rect& area,
                                 std::span<const Rect> left_out) {
  auto [x0, x1] = inner_pixels(area.x, area.x + area.w, picture.width);
  auto [y0, y1] = inner_pixels(area.y, area.y + area.h, picture.height);
  float pixel_w = 1.0f / static_cast<float>(picture.width);
  float pixel_h = 1.0f / static_cast<float>(picture.height);
  std::size_t dark = 0, judged = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float fx = static_cast<float>(x) * pixel_w;
      float fy = static_cast<float>(y) * pixel_h;
      if (std::ranges::any_of(left_out,
                              [&](const Rect& r) { return meets(r, fx, fy, pixel_w, pixel_h); })) {
        continue;
      }
      const std::uint8_t* p = picture.at(x, y);
      ++judged;
      if (luminance(p[0], p[1], p[2]) <= kMaxDarkLuminance) ++dark;
    }
  }
  if (judged == 0) return std::nullopt;
  return static_cast<double>(dark) / static_cast<double>(judged);
}

}  // namespace qm::pdf
