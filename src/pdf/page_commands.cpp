#include "pdf/page_commands.h"

#include <algorithm>

#include "pdf/document.h"
#include "pdf/jpeg.h"
#include "pdf/pdfium_error.h"
#include "pdf/printed_page.h"
#include "pdf/render.h"

namespace qm::pdf {

Result<std::vector<std::uint8_t>> page_image(const std::string& path, std::uint16_t page_number,
                                             std::int32_t width) {
  auto document = Document::open(path);
  if (!document) return fail(document.error());
  auto page = document->load_page(page_number);
  if (!page) return fail(page.error());

  // A page too large to render at the width asked for comes at the largest
  // width that fits; the viewer scales it to the space it shows it in.
  int fitting = largest_fitting_width(page->width(), page->height(),
                                      std::clamp(width, kMinImageWidth, kMaxImageWidth));
  if (fitting == 0) return fail(describe(PdfiumErrorKind::PageTooLarge));
  auto image = render_page(*page, fitting);
  if (!image) return fail(image.error());
  return encode_jpeg(*image, kViewerJpegQuality);
}

Result<std::vector<Word>> page_words(const std::string& path, std::uint16_t page_number) {
  auto document = Document::open(path);
  if (!document) return fail(document.error());
  auto page = document->load_page(page_number);
  if (!page) return fail(page.error());

  // The words of the page as printed: its own and those its form fields
  // and annotations draw.
  auto printed = PrintedPage::of(*page, page_number);
  if (!printed) return fail(printed.error());
  auto text = page_text(shown(*page, *printed));
  if (!text) return fail(text.error());
  return split_words(*text);
}

}  // namespace qm::pdf
