#pragma once

#include <cstdint>
#include <memory>

#include "ocr/page_image.h"
#include "pdf/document.h"
#include "util/result.h"

namespace qm::ocr {

// A page drawn for reading, in 8-bit grey.
struct GreyImage {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  std::unique_ptr<std::uint8_t[]> pixels;

  ImageView view() const { return {pixels.get(), width, height, stride, 1}; }
};

// Draws the page as displayed `width` pixels wide, on white, with its
// annotations and form fields, as the viewer shows it, but in grey: the
// recogniser reads grey whatever it is given, so a grey picture takes a
// quarter of the memory of a colour one (a letter page at 300 dpi: 8 MB
// rather than 34, and the same again in the recogniser's copy) and spares
// the recogniser its conversion. Drawing takes as long either way; on a
// scan nearly all of it is decoding the page's picture. A size that cannot
// be drawn fails with the description of a page too large to render.
Result<GreyImage> render_grey(const pdf::Page& page, int width);

}  // namespace qm::ocr
