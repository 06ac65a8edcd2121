#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/page_image.h"
#include "ocr/recognized_page.h"
#include "util/result.h"

namespace qm::ocr {

// The process's one recogniser. Its module is loaded when first needed; the
// recogniser is made on first use, kept for the process's life, and made
// again only when another language is asked for. Callers on several threads
// take turns: each engine process reads one page at a time, and the engines
// share the cores between them.

// Reads one page image with the model for `language`.
Result<RecognizedPage> recognize(const ImageView& image, int dpi, std::string_view language);

// The recogniser's version, which decides what it reads; it keys the cache.
Result<std::string> recognizer_version();

// How many page images this process has handed to the recogniser.
std::uint64_t recognition_count();

// The installed models that read text, for the language setting.
Result<std::vector<std::string>> installed_languages();

}  // namespace qm::ocr
