#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ocr/page_image.h"
#include "ocr/recognized_page.h"
#include "util/result.h"

// What the core and the recogniser module agree on. The module holds
// Tesseract and the image and compression libraries it brings, which cost
// every process a hundredth of a second to load; a process loads the module
// when it first reads a page, so the window, the headless front end and
// engines that never meet a scan start without it.
namespace qm::ocr {

class Recognizer;  // one Tesseract instance, inside the module

// The module's library name, "lib{stem}.so" on this platform.
inline constexpr const char* kRecognizerModuleStem = "quillmarch-ocr";

// const RecognizerEntry* entry(): the module's table.
inline constexpr const char* kRecognizerEntrySymbol = "quillmarch_ocr_entry";

struct RecognizerEntry {
  // The version the module was built as: another version's module may
  // expect other types, so it is refused.
  const char* build_version;
  // The recogniser's own version, which decides what it reads.
  std::string (*version)();
  // A recogniser with the model for `language` loaded; fails when the model
  // is not installed.
  Result<Recognizer*> (*create)(std::string_view language);
  void (*destroy)(Recognizer* recognizer);
  // Reads the words of an image made at `dpi`, in reading order.
  RecognizedPage (*read)(Recognizer& recognizer, const ImageView& image, int dpi);
  // The models installed beside the recogniser's, sorted.
  std::vector<std::string> (*installed_languages)(const Recognizer& recognizer);
};
using RecognizerEntryPoint = const RecognizerEntry* (*)();

}  // namespace qm::ocr
