/*
 * Draws a PDF page through PDFium into a grey pixel buffer that the returned image owns. The size
 * is checked before memory is taken, and the layers go on in order: white ground, page with
 * annotations, form fields.
 */
#include "ocr/grey_render.h"

#include <new>

#include "pdf/handles.h"
#include "pdf/pdfium_error.h"
#include "pdf/render.h"

namespace qm::ocr {

Result<GreyImage> render_grey(const pdf::Page& page, int width) {
  using pdf::PdfiumApi;
  using pdf::PdfiumErrorKind;
  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::PixelSize size = pdf::render_size(page.width(), page.height(), width);
  if (!pdf::render_fits(size)) return fail(pdf::describe(PdfiumErrorKind::PageTooLarge));

  GreyImage image;
  image.width = size.width;
  image.height = size.height;
  // A width of 2550 gives 2553 / 4 = 638, so 2552 bytes per row.
  image.stride = (size.width + 3) / 4 * 4;  // rows on 4-byte boundaries, as the engine keeps them
  try {
    // Left uninitialised: the white fill writes every byte.
    image.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(image.stride) * image.height);
  } catch (const std::bad_alloc&) {
    return fail(pdf::describe(PdfiumErrorKind::RenderFailed) + " (not enough memory)");
  }
  // PDFium draws straight into image.pixels and does not free it. The handle is declared after the
  // image, so it is released before the buffer could be.
  pdf::BitmapHandle bitmap(engine.call(&PdfiumApi::FPDFBitmap_CreateEx, size.width, size.height,
                                       pdf::kBitmapFormatGray, image.pixels.get(), image.stride));
  if (!bitmap) return fail(pdf::describe(PdfiumErrorKind::RenderFailed));

  engine.call(&PdfiumApi::FPDFBitmap_FillRect, bitmap.get(), 0, 0, size.width, size.height,
              0xFFFFFFFFu);
  engine.call(&PdfiumApi::FPDF_RenderPageBitmap, bitmap.get(), page.handle(), 0, 0, size.width,
              size.height, 0, pdf::kRenderAnnotations);
  // Without a form handle there are no fields to draw.
  if (pdf::FPDF_FORMHANDLE form = page.document().form()) {
    engine.call(&PdfiumApi::FPDF_FFLDraw, form, bitmap.get(), page.handle(), 0, 0, size.width,
                size.height, 0, pdf::kRenderAnnotations);
  }
  return image;
}

}  // namespace qm::ocr
