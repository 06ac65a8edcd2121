// The recogniser module's table: the core reaches Tesseract only through it.
#include <memory>

#include "ocr/recognizer.h"
#include "ocr/recognizer_module.h"

namespace qm::ocr {
namespace {

Result<Recognizer*> create(std::string_view language) {
  auto made = Recognizer::create(language);
  if (!made) return fail(made.error());
  return made->release();
}

void destroy(Recognizer* recognizer) {
  delete recognizer;
}

RecognizedPage read(Recognizer& recognizer, const ImageView& image, int dpi) {
  return recognizer.read(image, dpi);
}

// What decides a reading: the recogniser's version and the way pages are
// set upright before it reads them, so readings cached before pages were
// turned are read again.
std::string reading_version() {
  return tesseract_version() + "-upright";
}

std::vector<std::string> installed_languages(const Recognizer& recognizer) {
  return recognizer.installed_languages();
}

constexpr RecognizerEntry kEntry{
    QUILLMARCH_VERSION, reading_version, create, destroy, read, installed_languages,
};

}  // namespace
}  // namespace qm::ocr

extern "C" __attribute__((visibility("default"))) const qm::ocr::RecognizerEntry*
quillmarch_ocr_entry() {
  return &qm::ocr::kEntry;
}
