#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/pdfium.h"
#include "pdf/rect.h"

// Pictures of a page for comparing where its ink lies, drawn and read
// inside Pdfium::locked, with its table.
namespace qm::pdf {

// A picture of the page as displayed, four bytes a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Pixel bounds of a rectangle, right and bottom excluded.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// The pixels of a rectangle in fractions of the page, widened by the
// margins (fractions too), clipped to a picture width × height.
PixelBox pixels_of(const Rect& r, int width, int height, float margin_x = 0, float margin_y = 0);
bool boxes_meet(const PixelBox& a, const PixelBox& b);
bool contains(const PixelBox& outer, const PixelBox& inner);

// Whether any pixel of the box differs between the two pictures.
bool any_difference(const Picture& a, const Picture& b, const PixelBox& box);
// Whether any pixel of the box is other than white.
bool any_ink(const Picture& picture, const PixelBox& box);
// The bounds of every pixel that differs, or an empty box.
PixelBox difference_bounds(const Picture& a, const Picture& b);

// Draws one page as displayed, on white, without its annotations, at a
// fixed size, as often as asked: with objects taken out in between, the
// pictures differ by what those objects put on the page.
class Painter {
 public:
  Painter(const PdfiumApi& api, FPDF_PAGE page, int width, int height)
      : api_(api), page_(page), width_(width), height_(height) {}

  std::optional<Picture> draw() const;

 private:
  const PdfiumApi& api_;
  FPDF_PAGE page_;
  int width_;
  int height_;
};

}  // namespace qm::pdf
