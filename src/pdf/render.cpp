#include "pdf/render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "pdf/pdfium_error.h"

namespace qm::pdf {

RgbImage RgbImage::allocate(int width, int height, int bytes_per_pixel) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.bytes_per_pixel = bytes_per_pixel;
  image.stride = width * bytes_per_pixel;
  // Left uninitialised: the engine's white fill or the decoder writes every byte.
  image.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(
      static_cast<std::size_t>(image.stride) * height);
  return image;
}

int round_to_int(float value) {
  if (std::isnan(value)) return 0;
  float rounded = std::round(value);
  if (rounded >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (rounded < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

PixelSize render_size(float page_width, float page_height, int width) {
  float scale = static_cast<float>(width) / page_width;
  return {round_to_int(page_width * scale), round_to_int(page_height * scale)};
}

namespace {

bool too_large(PixelSize size) {
  return size.width > kMaxImageSide || size.height > kMaxImageSide ||
         static_cast<std::int64_t>(size.width) * size.height > kMaxRenderPixels;
}

}  // namespace

bool render_fits(PixelSize size) {
  return size.width > 0 && size.height > 0 && !too_large(size);
}

int largest_fitting_width(float page_width, float page_height, int wanted) {
  auto small_enough = [&](int width) {
    return !too_large(render_size(page_width, page_height, width));
  };
  // Sizes grow with the width, so the widths that are small enough run
  // from 1 up to some end: search for it.
  int best = 0;
  if (wanted >= 1 && small_enough(wanted)) {
    best = wanted;
  } else {
    int low = 1;
    int high = wanted - 1;
    while (low <= high) {
      int middle = low + (high - low) / 2;
      if (small_enough(middle)) {
        best = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
  }
  return best > 0 && render_fits(render_size(page_width, page_height, best)) ? best : 0;
}

namespace {

// Where the page lands on the picture: the whole page drawn `page_size`
// pixels large with its top-left corner at `origin`, so a picture smaller
// than the page shows only part of it.
struct Placement {
  int origin_x = 0;
  int origin_y = 0;
  PixelSize page_size;
};

Result<RgbImage> render_into(const Page& page, PixelSize picture_size, const Placement& at) {
  const Pdfium& pdf = pdfium();
  // The engine draws straight into our buffer. With the reverse byte order
  // flag its BGRA layout comes out as R, G, B, A, which is RGB plus one
  // byte; the white fill makes every pixel opaque.
  RgbImage image;
  try {
    image = RgbImage::allocate(picture_size.width, picture_size.height, 4);
  } catch (const std::bad_alloc&) {
    return fail(describe(PdfiumErrorKind::RenderFailed) + " (not enough memory)");
  }
  BitmapHandle bitmap(pdf.call(&PdfiumApi::FPDFBitmap_CreateEx, picture_size.width,
                               picture_size.height, kBitmapFormatBgra, image.pixels.get(),
                               image.stride));
  if (!bitmap) return fail(describe(PdfiumErrorKind::RenderFailed));

  constexpr int kFlags = kRenderAnnotations | kRenderReverseByteOrder;
  pdf.call(&PdfiumApi::FPDFBitmap_FillRect, bitmap.get(), 0, 0, picture_size.width,
           picture_size.height, 0xFFFFFFFFu);
  pdf.call(&PdfiumApi::FPDF_RenderPageBitmap, bitmap.get(), page.handle(), at.origin_x, at.origin_y,
           at.page_size.width, at.page_size.height, 0, kFlags);
  if (FPDF_FORMHANDLE form = page.document().form()) {
    pdf.call(&PdfiumApi::FPDF_FFLDraw, form, bitmap.get(), page.handle(), at.origin_x, at.origin_y,
             at.page_size.width, at.page_size.height, 0, kFlags);
  }
  return image;
}

// The pixel edge nearest `fraction` of `side` pixels, kept on the page.
int edge(float fraction, int side) {
  return std::clamp(round_to_int(fraction * static_cast<float>(side)), 0, side);
}

}  // namespace

Result<RgbImage> render_page(const Page& page, int width) {
  PixelSize size = render_size(page.width(), page.height(), width);
  if (!render_fits(size)) return fail(describe(PdfiumErrorKind::PageTooLarge));
  return render_into(page, size, Placement{0, 0, size});
}

Result<RgbImage> render_region(const Page& page, const Rect& region, float pixels_per_point) {
  PixelSize whole{round_to_int(page.width() * pixels_per_point),
                  round_to_int(page.height() * pixels_per_point)};
  // The whole page's size only places it; the engine draws what the picture shows.
  if (whole.width <= 0 || whole.height <= 0) return fail(describe(PdfiumErrorKind::PageTooLarge));
  int left = edge(region.x, whole.width);
  int top = edge(region.y, whole.height);
  PixelSize part{edge(region.x + region.w, whole.width) - left,
                 edge(region.y + region.h, whole.height) - top};
  if (!render_fits(part)) return fail(describe(PdfiumErrorKind::PageTooLarge));
  return render_into(page, part, Placement{-left, -top, whole});
}

}  // namespace qm::pdf
