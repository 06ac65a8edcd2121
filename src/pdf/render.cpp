#include "pdf/render.h"

#include <cmath>
#include <limits>

#include "pdf/engine_error.h"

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

Result<RgbImage> render_page(const Page& page, int width) {
  const Engine& pdf = engine();
  float page_width = page.width();
  float page_height = page.height();
  float scale = static_cast<float>(width) / page_width;
  int pixel_width = round_to_int(page_width * scale);
  int pixel_height = round_to_int(page_height * scale);
  // Anything the engine could not allocate either is refused before we try.
  constexpr long long kMaxPixels = 1LL << 28;
  if (pixel_width <= 0 || pixel_height <= 0 ||
      static_cast<long long>(pixel_width) * pixel_height > kMaxPixels) {
    return fail(describe(EngineErrorKind::Unknown));
  }

  // The engine draws straight into our buffer. With the reverse byte order
  // flag its BGRA layout comes out as R, G, B, A, which is RGB plus one
  // byte; the white fill makes every pixel opaque.
  RgbImage image = RgbImage::allocate(pixel_width, pixel_height, 4);
  BitmapHandle bitmap(pdf.call(&EngineApi::FPDFBitmap_CreateEx, pixel_width, pixel_height,
                               kBitmapFormatBgra, image.pixels.get(), image.stride));
  if (!bitmap) return fail(describe(EngineErrorKind::Unknown));

  constexpr int kFlags = kRenderAnnotations | kRenderReverseByteOrder;
  pdf.call(&EngineApi::FPDFBitmap_FillRect, bitmap.get(), 0, 0, pixel_width, pixel_height,
           0xFFFFFFFFu);
  pdf.call(&EngineApi::FPDF_RenderPageBitmap, bitmap.get(), page.handle(), 0, 0, pixel_width,
           pixel_height, 0, kFlags);
  if (FPDF_FORMHANDLE form = page.document().form()) {
    pdf.call(&EngineApi::FPDF_FFLDraw, form, bitmap.get(), page.handle(), 0, 0, pixel_width,
             pixel_height, 0, kFlags);
  }
  return image;
}

}  // namespace qm::pdf
