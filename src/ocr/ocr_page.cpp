#include <cmath>

#include "ocr/grey_render.h"
#include "ocr/language.h"
#include "ocr/ocr.h"
#include "ocr/ocr_text.h"
#include "ocr/page_image.h"
#include "ocr/shared_recognizer.h"
#include "pdf/handles.h"
#include "pdf/pdfium_error.h"
#include "pdf/render.h"
#include "util/unicode.h"

namespace qm::ocr {
namespace {

// The most pixels a page is read with: twice a letter page at 300 dpi, so
// A3 still reads at about 295 dpi. The recogniser keeps several copies of
// the image, so a page as large as a PDF allows, read at full resolution,
// would take gigabytes of an engine's memory; it is read at lower
// resolution instead (the recogniser then sees its real resolution).
constexpr std::int64_t kMaxOcrPixels = std::int64_t{1} << 24;

std::int64_t pixels(pdf::PixelSize size) {
  return static_cast<std::int64_t>(size.width) * size.height;
}

// The pixel width that renders the page at `dpi`, lowered for pages
// that would exceed kMaxOcrPixels; 0 when the page has no area.
int reading_width(float page_width, float page_height, int dpi) {
  int width = pdf::round_to_int(page_width / 72.0f * static_cast<float>(dpi));
  pdf::PixelSize size = pdf::render_size(page_width, page_height, width);
  if (size.width < 1 || size.height < 1) return 0;
  if (pixels(size) > kMaxOcrPixels) {
    double shrink =
        std::sqrt(static_cast<double>(kMaxOcrPixels) / static_cast<double>(pixels(size)));
    width = static_cast<int>(static_cast<double>(width) * shrink);
    while (width > 1 && pixels(pdf::render_size(page_width, page_height, width)) > kMaxOcrPixels) {
      --width;
    }
  }
  return pdf::render_fits(pdf::render_size(page_width, page_height, width)) ? width : 0;
}

Result<RecognizedPage> read_page(const pdf::Page& page, const OcrOptions& options) {
  float page_width = page.width();
  int width = reading_width(page_width, page.height(), options.dpi);
  if (width == 0) return RecognizedPage{};  // nothing to see, nothing to read
  auto image = render_grey(page, width);
  if (!image) return fail(image.error());
  int dpi = pdf::round_to_int(static_cast<float>(width) * 72.0f / page_width);
  return recognize(image->view(), dpi, options.language);
}

Result<void> check_options(const OcrOptions& options) {
  if (auto checked = check_language(options.language); !checked) return checked;
  if (options.dpi < kMinDpi || options.dpi > kMaxDpi) {
    return fail("Pages are read at " + std::to_string(kMinDpi) + " to " + std::to_string(kMaxDpi) +
                " dpi, not " + std::to_string(options.dpi) + ".");
  }
  return {};
}

}  // namespace

bool needs_ocr(const pdf::PageText& text) {
  for (const pdf::TextChar& c : text.chars) {
    std::size_t at = c.offset;
    if (!is_white_space(next_code_point(text.text, at))) return false;
  }
  return true;
}

Result<bool> page_needs_ocr(const pdf::Page& page) {
  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::TextPageHandle text(engine.call(&pdf::PdfiumApi::FPDFText_LoadPage, page.handle()));
  if (!text) return fail(pdf::describe(pdf::PdfiumErrorKind::TextLayer));
  return engine.locked([&](const pdf::PdfiumApi& api) {
    int count = api.FPDFText_CountChars(text.get());
    for (int i = 0; i < count; ++i) {
      // As the text layer's characters are read: codes that are no
      // character are skipped.
      char32_t c = api.FPDFText_GetUnicode(text.get(), i);
      bool character = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
      if (character && !is_white_space(c)) return false;
    }
    return true;
  });
}

Result<pdf::PageText> ocr_page_text(const pdf::Document& document, int index,
                                    const OcrOptions& options) {
  if (auto checked = check_options(options); !checked) return fail(checked.error());
  auto version = recognizer_version();
  if (!version) return fail(version.error());
  std::optional<OcrCache> cache;
  CacheKey key{options.file_sha256, index, options.dpi, options.language, *version};
  if (!options.file_sha256.empty()) cache.emplace(options.cache_folder);

  if (cache) {
    if (auto cached = cache->load(key)) return to_page_text(*cached);
  }
  auto page = document.load_page(index);
  if (!page) return fail(page.error());
  auto read = read_page(*page, options);
  if (!read) return fail(read.error());
  // A reading that cannot be kept is still this call's answer.
  if (cache && read->width > 0) (void)cache->store(key, *read);
  return to_page_text(*read);
}

Result<std::vector<pdf::Word>> ocr_page(const pdf::Document& document, int index,
                                        const OcrOptions& options) {
  auto text = ocr_page_text(document, index, options);
  if (!text) return fail(text.error());
  return pdf::split_words(*text);
}

}  // namespace qm::ocr
