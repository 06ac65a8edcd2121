/*
 * Turns a source page into one JPEG picture on a new page of the output document, with redactions
 * painted into the pixels and their labels added as text objects on top. raster_page drives the
 * rest: it picks a resolution, renders, burns, encodes, creates the page, places the picture and
 * then the labels. Redaction rectangles are fractions of the page with y running down from the
 * top; burning scales them to pixels, while labelling converts them to points with y running up.
 * Any failing step ends the run and its error goes back to the caller.
 */
#include "produce/raster_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/jpeg.h"
#include "pdf/marked_content.h"
#include "pdf/pdfium_error.h"
#include "produce/redaction_boxes.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

using pdf::PdfiumApi;
using pdf::PdfiumErrorKind;

// Saturating conversion for pixel bounds: negative and NaN give 0.
std::size_t to_pixel(float value) {
  // The negated test is what catches NaN, which compares false with everything; `value <= 0` would
  // let it reach the cast, where it is undefined.
  if (!(value > 0)) return 0;
  // The limit is 2^32 because a float holds it exactly; 4294967295 itself would round up to it.
  if (value >= 4294967296.0f) return 4294967295u;
  return static_cast<std::size_t>(value);
}

// Reads the JPEG straight from our buffer while the engine copies it in.
struct JpegSource {
  pdf::FPDF_FILEACCESS access{};
  const std::vector<std::uint8_t>* bytes = nullptr;

  // The engine's block callback: 1 means the whole block was copied, 0 that it could not be.
  static int read(void* self, unsigned long position, unsigned char* buffer, unsigned long size) {
    const auto& bytes = *static_cast<JpegSource*>(self)->bytes;
    // Subtracting after the position check avoids the wrap that `position + size` could suffer.
    // With 100 bytes, position 90 and size 20, 20 > 10 refuses the read.
    if (position > bytes.size() || size > bytes.size() - position) return 0;
    std::memcpy(buffer, bytes.data() + position, size);
    return 1;
  }
};

// The picture's width in pixels for a page `width` points wide at `dpi`.
int pixel_width_at(float width, int dpi) {
  // A page 612 points wide at 150 dpi gives 612 / 72 * 150 = 1275 pixels.
  return pdf::round_to_int(width / 72.0f * static_cast<float>(dpi));
}

Result<void> add_picture(const OutputDocument& output, pdf::FPDF_PAGE page,
                         const std::vector<std::uint8_t>& jpeg, float width, float height) {
  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::PageObjectHandle image(engine.call(&PdfiumApi::FPDFPageObj_NewImageObj, output.handle()));
  if (!image) return fail(pdf::describe(PdfiumErrorKind::PicturePlacement));

  // The engine reaches this local through m_Param, so it has to stay alive until the load call
  // returns.
  JpegSource source;
  source.bytes = &jpeg;
  source.access.m_FileLen = static_cast<unsigned long>(jpeg.size());
  source.access.m_GetBlock = &JpegSource::read;
  source.access.m_Param = &source;
  // Inline: the engine copies the bytes now, so the buffer can go after this.
  if (!engine.call(&PdfiumApi::FPDFImageObj_LoadJpegFileInline, nullptr, 0, image.get(),
                   &source.access)) {
    return fail(pdf::describe(PdfiumErrorKind::PicturePlacement));
  }
  // The image is a unit square; this stretches it over the whole page.
  engine.call(&PdfiumApi::FPDFPageObj_Transform, image.get(), static_cast<double>(width), 0.0, 0.0,
              static_cast<double>(height), 0.0, 0.0);
  // Inserting passes ownership to the page, hence release(); on the earlier error returns the
  // handle still owns the object.
  engine.call(&PdfiumApi::FPDFPage_InsertObject, page, image.release());
  return {};
}

}  // namespace

float label_font_size(float box_height) {
  // A 10 point box gives 6.2; a 5 point box gives 3.1, raised to 4; a 20 point box gives 12.4, cut
  // to 9.
  return std::clamp(0.62f * box_height, 4.0f, 9.0f);
}

// Changes the picture in place, so it has to run before the JPEG is encoded.
void burn_redactions(pdf::RgbImage& picture, std::span<const Redaction* const> redactions) {
  auto width = static_cast<float>(picture.width);
  auto height = static_cast<float>(picture.height);
  for (const Redaction* redaction : redactions) {
    for (const pdf::Rect& rect : redaction->rects) {
      pdf::Rect r = covered_area(rect);
      // The start is inclusive and the end exclusive. For a picture 1000 pixels wide with x 0.25
      // and w 0.5, x0 is 249 and x1 is 751. A rectangle of zero width at 0.25 still blackens
      // columns 249 and 250.
      std::size_t x0 = to_pixel(std::max(std::floor(width * r.x - 1), 0.0f));
      std::size_t y0 = to_pixel(std::max(std::floor(height * r.y - 1), 0.0f));
      std::size_t x1 = to_pixel(std::min(std::ceil(width * (r.x + r.w) + 1), width));
      std::size_t y1 = to_pixel(std::min(std::ceil(height * (r.y + r.h) + 1), height));
      // A rectangle wholly outside the picture ends up here: x 1.5 gives x0 1499 against x1 1000,
      // and the unsigned difference below would wrap.
      if (y0 >= y1 || x0 >= x1) continue;
      for (std::size_t row = y0; row < y1; ++row) {
        std::uint8_t* pixel =
            picture.pixels.get() + row * picture.stride + x0 * picture.bytes_per_pixel;
        // Zeroing the spare fourth byte of each pixel too is harmless.
        std::memset(pixel, 0, (x1 - x0) * picture.bytes_per_pixel);
      }
    }
  }
}

Result<void> draw_label(const OutputDocument& output, pdf::FPDF_PAGE page, float width,
                        float height, const Redaction& redaction) {
  std::string_view text = trim_white_space(redaction.label);
  if (text.empty() || redaction.rects.empty()) return {};
  const pdf::Rect r = covered_area(redaction.rects.front());
  float box_height = height * r.h;
  float box_width = width * r.w;
  float size = label_font_size(box_height);
  // The box must be at least two font sizes wide: at 9 points, a box narrower than 18 gets no
  // label, which counts as success.
  if (2 * size > box_width) return {};

  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::PageObjectHandle label(
      engine.call(&PdfiumApi::FPDFPageObj_CreateTextObj, output.handle(), output.bold(), size));
  if (!label || !engine.call(&PdfiumApi::FPDFText_SetText, label.get(), utf16_units(text).data())) {
    return fail(pdf::describe(PdfiumErrorKind::TextPlacement));
  }
  if (!engine.call(&PdfiumApi::FPDFPageObj_SetFillColor, label.get(), 255u, 255u, 255u, 255u)) {
    return fail(pdf::describe(PdfiumErrorKind::CallFailed));
  }
  // Two points in from the box's left edge; the baseline centres a line of
  // the font's size in the box, lifted by a fifth of it for the descent.
  float x = width * r.x + 2;
  // On a page 800 points high, a box with y 0.5 and h 0.025 has its bottom at 380 and is 20 high;
  // at size 9 the baseline is 380 + 5.5 + 1.8 = 387.3.
  float y = (height - (r.y + r.h) * height) + (box_height - size) * 0.5f + 0.2f * size;
  engine.call(&PdfiumApi::FPDFPageObj_Transform, label.get(), 1.0, 0.0, 0.0, 1.0,
              static_cast<double>(x), static_cast<double>(y));
  // find_redacted_text skips artifact characters; without the mark the label would count as text
  // under its own box.
  if (auto marked = pdf::mark_as_artifact(label.get()); !marked) return marked;
  engine.call(&PdfiumApi::FPDFPage_InsertObject, page, label.release());
  return {};
}

// Tries each whole dpi downwards with the same width formula raster_page renders with, so the size
// tested is the size drawn. A `dpi` below 1 never enters the loop and gives 0.
int fitting_dpi(float width, float height, int dpi) {
  for (int lower = dpi; lower >= 1; --lower) {
    int pixel_width = pixel_width_at(width, lower);
    if (pdf::render_fits(pdf::render_size(width, height, pixel_width))) return lower;
  }
  return 0;
}

Result<RasterPage> raster_page(const OutputDocument& output, const pdf::Page& source_page,
                               std::span<const Redaction* const> redactions, int dpi) {
  float width = source_page.width();
  float height = source_page.height();

  int used_dpi = fitting_dpi(width, height, dpi);
  if (used_dpi == 0) return fail(pdf::describe(PdfiumErrorKind::PageTooLarge));
  auto picture = pdf::render_page(source_page, pixel_width_at(width, used_dpi));
  if (!picture) return fail(picture.error());
  // Burning comes before encoding, so the JPEG is made from pixels that are already black.
  burn_redactions(*picture, redactions);
  auto jpeg = pdf::encode_jpeg(*picture, kProducedJpegQuality);
  if (!jpeg) return fail(jpeg.error());
  picture->pixels.reset();  // the JPEG is all that is needed from here on

  const pdf::Pdfium& engine = pdf::pdfium();
  // The page count serves as the insertion index, which puts the new page last.
  pdf::PageHandle page(engine.call(&PdfiumApi::FPDFPage_New, output.handle(), output.page_count(),
                                   static_cast<double>(width), static_cast<double>(height)));
  if (!page) return fail(pdf::describe(PdfiumErrorKind::PageCreation));
  if (auto added = add_picture(output, page.get(), *jpeg, width, height); !added) {
    return fail(added.error());
  }
  // Labels follow the picture because later page objects paint over earlier ones.
  for (const Redaction* redaction : redactions) {
    if (auto drawn = draw_label(output, page.get(), width, height, *redaction); !drawn) {
      return fail(drawn.error());
    }
  }
  return RasterPage{std::move(page), used_dpi};
}

}  // namespace qm::produce
