#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/ocr_cache.h"
#include "pdf/document.h"
#include "pdf/page_text.h"
#include "pdf/words.h"
#include "util/result.h"

// Reading scanned pages: a page without a text layer is rendered as it is
// displayed and read by the recogniser, and its words come back in the
// shapes the text layer's words take, so everything that works on text
// works on scans.
namespace qm::ocr {

// The resolution pages are read at, the one the recogniser's models are
// made for. Pages of 7 to 14-point text measured the same at 200 dpi in
// about two thirds of the time: the setting to lower if speed matters more.
inline constexpr int kOcrDpi = 300;
inline constexpr std::string_view kDefaultLanguage = "eng";

// Whether a page with this text has nothing to read but its picture: no
// character other than white space. A page that carries characters, such as
// a scan with its invisible words, is never read again.
bool needs_ocr(const pdf::PageText& text);

// The same for a loaded page, without measuring every character's box.
Result<bool> page_needs_ocr(const pdf::Page& page);

struct OcrOptions {
  std::string language{kDefaultLanguage};
  int dpi = kOcrDpi;  // kMinDpi to kMaxDpi
  // The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits,
  // which keys the cache; when empty, pages are read without it.
  std::string file_sha256;
  std::filesystem::path cache_folder = default_cache_folder();
};

// Page `index` of the document read by the recogniser, as the text a text
// layer would give: rectangles in fractions of the page as displayed,
// whatever its own rotation. A reading in the cache is used as it is; a new
// one is stored for next time. The caller decides whether the page needs
// reading (needs_ocr).
Result<pdf::PageText> ocr_page_text(const pdf::Document& document, int index,
                                    const OcrOptions& options);

// The words of that text, in text order, as page_words gives them.
Result<std::vector<pdf::Word>> ocr_page(const pdf::Document& document, int index,
                                        const OcrOptions& options);

}  // namespace qm::ocr
