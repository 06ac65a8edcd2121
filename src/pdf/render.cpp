#include "pdf/render.h"

#include <cmath>
#include <limits>

#include "pdf/engine_error.h"

namespace qm::pdf {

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

  BitmapHandle bitmap(pdf.call(&EngineApi::FPDFBitmap_CreateEx, pixel_width, pixel_height,
                               kBitmapFormatBgra, nullptr, 0));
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

  const auto* rgba =
      static_cast<const std::uint8_t*>(pdf.call(&EngineApi::FPDFBitmap_GetBuffer, bitmap.get()));
  RgbImage image;
  image.width = pdf.call(&EngineApi::FPDFBitmap_GetWidth, bitmap.get());
  image.height = pdf.call(&EngineApi::FPDFBitmap_GetHeight, bitmap.get());
  int stride = pdf.call(&EngineApi::FPDFBitmap_GetStride, bitmap.get());
  if (rgba == nullptr) return fail(describe(EngineErrorKind::Unknown));

  // The white fill makes every pixel opaque, so dropping alpha loses nothing.
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < image.width; ++x, out += 3) {
      out[0] = row[4 * x];
      out[1] = row[4 * x + 1];
      out[2] = row[4 * x + 2];
    }
  }
  return image;
}

}  // namespace qm::pdf
