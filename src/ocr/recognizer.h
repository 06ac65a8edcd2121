#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/recognized_page.h"
#include "util/result.h"

namespace tesseract {
class TessBaseAPI;
}

namespace qm::ocr {

// A page image as the engine renders it with reversed byte order: 4 bytes a
// pixel (R, G, B and one byte the recogniser ignores), rows top to bottom.
struct RgbaView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
};

// The resolutions a page may be read at: below the lower one letters of
// ordinary sizes are too few pixels to read; above the upper one a page
// only grows, not its reading.
inline constexpr int kMinDpi = 50;
inline constexpr int kMaxDpi = 1200;

// How long recognising one page may take before the words found so far
// stand for the page. Layout analysis comes on top; together they stay
// well inside the engine watchdog's minute without progress.
inline constexpr int kRecognitionTimeLimitMs = 40'000;

// Whether the name can be a model name: letters, digits and underscores,
// several models joined by "+", as the recogniser takes them. Anything else
// is refused before it reaches the recogniser or a cache file name.
bool valid_language(std::string_view language);

// The same, failing with the message the user reads.
Result<void> check_language(std::string_view language);

// The recogniser's version, which decides what it reads; it keys the cache.
std::string recognizer_version();

// One Tesseract instance with its model loaded: loading takes a tenth of a
// second or more, so an instance is made once and reused page after page.
// Not for concurrent use.
class Recognizer {
 public:
  // Fails when the name is not valid or its model is not installed.
  static Result<std::unique_ptr<Recognizer>> create(std::string_view language);
  ~Recognizer();
  Recognizer(const Recognizer&) = delete;
  Recognizer& operator=(const Recognizer&) = delete;

  const std::string& language() const { return language_; }

  // The models installed beside this one, by name, sorted.
  std::vector<std::string> installed_languages() const;

  // Reads the words of an image made at `dpi` dots per inch, with their
  // boxes and confidences, in reading order.
  RecognizedPage read(const RgbaView& image, int dpi);

 private:
  struct ApiDeleter {
    void operator()(tesseract::TessBaseAPI* api) const;
  };
  Recognizer(std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter> api, std::string language)
      : api_(std::move(api)), language_(std::move(language)) {}

  std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter> api_;
  std::string language_;
};

}  // namespace qm::ocr
