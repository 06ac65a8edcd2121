#pragma once

#include <cstdint>
#include <memory>

#include "pdf/document.h"
#include "pdf/rect.h"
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

// The most pixels one render may have. Its bitmap takes four bytes a pixel,
// so this holds one render to 512 MiB: A2 sheets still render at 590 dpi,
// while a poster-sized page is drawn at a lower resolution instead of
// exhausting memory.
inline constexpr std::int64_t kMaxRenderPixels = std::int64_t{1} << 27;
// The JPEG format's limit on either side of a picture.
inline constexpr int kMaxImageSide = 65535;

struct PixelSize {
  int width = 0;
  int height = 0;
};

// The picture of a page `page_width` × `page_height` points drawn `width`
// pixels wide: the height follows the page's proportions.
PixelSize render_size(float page_width, float page_height, int width);

// Whether a render of this size can be made and encoded: both sides at
// least one pixel and at most kMaxImageSide, and at most kMaxRenderPixels.
bool render_fits(PixelSize size);

// The largest width up to `wanted` at which the page's render fits, or 0
// when none does.
int largest_fitting_width(float page_width, float page_height, int wanted);

// Renders the page as displayed at `width` pixels, on white, with its
// annotations and form fields. A size that does not fit fails with the
// description of a page too large to render.
Result<RgbImage> render_page(const Page& page, int width);

// Renders the part of the page as displayed that `region` covers
// (fractions of the page, clipped to it), at `pixels_per_point`, on white,
// with its annotations and form fields. An empty region or one that does
// not fit fails with the description of a page too large to render.
Result<RgbImage> render_region(const Page& page, const Rect& region, float pixels_per_point);

// Rounds half away from zero into int range: beyond it saturates, NaN is 0.
int round_to_int(float value);

}  // namespace qm::pdf
