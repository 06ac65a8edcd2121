#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/page_image.h"
#include "ocr/recognized_page.h"
#include "util/result.h"

namespace tesseract {
class TessBaseAPI;
}

namespace qm::ocr {

// How long recognising one page may take before the words found so far
// stand for the page. Layout analysis comes on top; together they stay
// well inside the engine watchdog's minute without progress.
inline constexpr int kRecognitionTimeLimitMs = 40'000;

// The recogniser's version, which decides what it reads.
std::string tesseract_version();

// One Tesseract instance with its model loaded: loading takes a tenth of a
// second or more, so an instance is made once and reused page after page.
// Not for concurrent use. It lives in the recogniser module.
class Recognizer {
 public:
  // Fails when its model is not installed; the name has been checked.
  static Result<std::unique_ptr<Recognizer>> create(std::string_view language);
  ~Recognizer();
  Recognizer(const Recognizer&) = delete;
  Recognizer& operator=(const Recognizer&) = delete;

  const std::string& language() const { return language_; }

  // The models installed beside this one, by name, sorted.
  std::vector<std::string> installed_languages() const;

  // Reads the words of an image made at `dpi` dots per inch, with their
  // boxes and confidences, in reading order. A page turned a quarter, a
  // half or three quarters, or slanted by up to kMaxSkewDegrees, is read
  // upright, its words placed where they stand on the image.
  RecognizedPage read(const ImageView& image, int dpi);

 private:
  struct ApiDeleter {
    void operator()(tesseract::TessBaseAPI* api) const;
  };
  using Api = std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter>;
  Recognizer(Api api, std::string language)
      : api_(std::move(api)), language_(std::move(language)) {}

  // Reads the image as it stands.
  RecognizedPage read_as_is(const ImageView& image, int dpi);
  // The quarter turns clockwise that set the image upright, by the
  // orientation model; 0 when it is missing or unsure.
  int upright_quarters(const ImageView& image, int dpi);

  Api api_;
  std::string language_;
  Api orientation_;  // loaded on first use
  bool orientation_tried_ = false;
};

}  // namespace qm::ocr
