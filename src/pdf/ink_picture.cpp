/*
 * Draws a page into memory and answers questions about its pixels, within one picture or between
 * two. Rectangles in page fractions first become half-open pixel boxes, which then bound the pixel
 * loops. Comparing two pictures needs both at the same size, because the loops take their limits
 * from the box or the first picture and index both without a check.
 */
#include "pdf/ink_picture.h"

#include <algorithm>
#include <cmath>

#include "pdf/handles.h"

namespace qm::pdf {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

// Edges round outward, so a partly covered pixel counts: at width 100 with no margin, x 0.101 and
// w 0.2 give left 10 and right 31. A rectangle wholly off the page collapses to an empty box.
PixelBox pixels_of(const Rect& r, int width, int height, float margin_x, float margin_y) {
  auto clamp = [](float v, int most) {
    return std::clamp(static_cast<int>(std::floor(v)), 0, most);
  };
  auto clamp_up = [](float v, int most) {
    return std::clamp(static_cast<int>(std::ceil(v)), 0, most);
  };
  return {clamp((r.x - margin_x) * static_cast<float>(width), width),
          clamp((r.y - margin_y) * static_cast<float>(height), height),
          clamp_up((r.x + r.w + margin_x) * static_cast<float>(width), width),
          clamp_up((r.y + r.h + margin_y) * static_cast<float>(height), height)};
}

bool boxes_meet(const PixelBox& a, const PixelBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool any_difference(const Picture& a, const Picture& b, const PixelBox& box) {
  for (int y = box.top; y < box.bottom; ++y) {
    const std::uint32_t* row_a = &a.pixels[static_cast<std::size_t>(y) * a.width];
    const std::uint32_t* row_b = &b.pixels[static_cast<std::size_t>(y) * b.width];
    for (int x = box.left; x < box.right; ++x) {
      if (row_a[x] != row_b[x]) return true;
    }
  }
  return false;
}

bool any_ink(const Picture& picture, const PixelBox& box) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      // Alpha is masked off, so only the colour bytes decide.
      if ((picture.at(x, y) & 0x00FFFFFF) != 0x00FFFFFF) return true;
    }
  }
  return false;
}

PixelBox difference_bounds(const Picture& a, const Picture& b) {
  // Starts inside out, so the first difference sets all four edges, and equal pictures leave a box
  // that empty() recognises.
  PixelBox out{a.width, a.height, 0, 0};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      out.left = std::min(out.left, x);
      out.right = std::max(out.right, x + 1);
      out.top = std::min(out.top, y);
      out.bottom = std::max(out.bottom, y + 1);
    }
  }
  return out;
}

bool contains(const PixelBox& outer, const PixelBox& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

std::optional<Picture> Painter::draw() const {
  Picture picture{width_, height_,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width_) *
                                             static_cast<std::size_t>(height_))};
  // The bitmap draws straight into the picture's own pixels, so the vector must not be resized
  // while it exists.
  BitmapHandle bitmap(api_.FPDFBitmap_CreateEx(width_, height_, kBitmapFormatBgra,
                                               picture.pixels.data(), width_ * 4));
  if (!bitmap) return std::nullopt;
  api_.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width_, height_, kWhite);
  api_.FPDF_RenderPageBitmap(bitmap.get(), page_, 0, 0, width_, height_, 0, 0);
  // The handle's closer takes the engine lock, which the caller holds.
  api_.FPDFBitmap_Destroy(bitmap.release());
  return picture;
}

}  // namespace qm::pdf
