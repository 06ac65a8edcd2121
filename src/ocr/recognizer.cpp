#include "ocr/recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ocr/page_turn.h"
#include "ocr/single_thread.h"
#include "util/unicode.h"

namespace qm::ocr {
namespace {

// Below this the orientation model's answer is a guess: it gave 3.5 to 5.3
// for pages of three lines of 14-point text at 200 dpi, whichever way up.
constexpr float kMinOrientationConfidence = 1.0f;

// The symbol's text as valid UTF-8 without white space, which a word may
// not contain; empty when nothing is left.
std::string clean_symbol(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  std::string valid = valid_utf8(text);
  for (std::size_t at = 0; at < valid.size();) {
    char32_t c = next_code_point(valid, at);
    if (!is_white_space(c)) append_utf8(out, c);
  }
  return out;
}

struct TextDeleter {
  void operator()(char* text) const { delete[] text; }
};
using OwnedText = std::unique_ptr<char, TextDeleter>;

int rounded_confidence(float confidence) {
  if (!(confidence > 0)) return 0;
  return std::min(100, static_cast<int>(std::lround(confidence)));
}

// Walks the result symbol by symbol, gathering each word's symbols; a
// word left with no symbol is dropped, and a line break it carried passes
// to the next word.
std::vector<RecognizedWord> collect_words(tesseract::ResultIterator& it) {
  using tesseract::RIL_SYMBOL;
  using tesseract::RIL_TEXTLINE;
  using tesseract::RIL_WORD;

  std::vector<RecognizedWord> words;
  RecognizedWord word;
  bool line_break_pending = false;
  auto finish_word = [&] {
    if (word.glyphs.empty()) return;
    word.starts_line = line_break_pending;
    line_break_pending = false;
    words.push_back(std::move(word));
    word = {};
  };

  do {
    if (it.Empty(RIL_SYMBOL)) continue;
    if (it.IsAtBeginningOf(RIL_WORD)) {
      finish_word();
      word = {};
      if (it.IsAtBeginningOf(RIL_TEXTLINE)) line_break_pending = true;
      PixelBox& box = word.box;
      it.BoundingBox(RIL_WORD, &box.left, &box.top, &box.right, &box.bottom);
      word.confidence = rounded_confidence(it.Confidence(RIL_WORD));
    }
    OwnedText text(it.GetUTF8Text(RIL_SYMBOL));
    std::string cleaned = clean_symbol(text.get());
    PixelBox box;
    if (cleaned.empty() ||
        !it.BoundingBox(RIL_SYMBOL, &box.left, &box.top, &box.right, &box.bottom)) {
      continue;
    }
    word.glyphs.push_back({std::move(cleaned), box.left, box.right});
  } while (it.Next(RIL_SYMBOL));
  finish_word();
  return words;
}

}  // namespace

std::string tesseract_version() {
  return tesseract::TessBaseAPI::Version();
}

void Recognizer::ApiDeleter::operator()(tesseract::TessBaseAPI* api) const {
  api->End();
  delete api;
}

Result<std::unique_ptr<Recognizer>> Recognizer::create(std::string_view language) {
  keep_recognition_single_threaded();
  std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter> api(new tesseract::TessBaseAPI());
  // The recogniser's diagnostics would otherwise go to standard error,
  // which the headless front end keeps for progress lines.
  api->SetVariable("debug_file", "/dev/null");
  std::string name(language);
  // Only the LSTM engine: the installed models hold nothing else.
  if (api->Init(nullptr, name.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    return fail("The text recognition model \"" + name + "\" is not installed.");
  }
  api->SetPageSegMode(tesseract::PSM_AUTO);
  return std::unique_ptr<Recognizer>(new Recognizer(std::move(api), std::move(name)));
}

Recognizer::~Recognizer() = default;

std::vector<std::string> Recognizer::installed_languages() const {
  std::vector<std::string> languages;
  api_->GetAvailableLanguagesAsVector(&languages);
  // The orientation model reads no text.
  std::erase(languages, "osd");
  std::sort(languages.begin(), languages.end());
  return languages;
}

RecognizedPage Recognizer::read_as_is(const ImageView& image, int dpi) {
  keep_recognition_single_threaded();
  RecognizedPage page;
  page.width = image.width;
  page.height = image.height;

  api_->SetImage(image.pixels, image.width, image.height, image.bytes_per_pixel, image.stride);
  api_->SetSourceResolution(dpi);
  tesseract::ETEXT_DESC monitor;
  monitor.set_deadline_msecs(kRecognitionTimeLimitMs);
  // A page cut short by the deadline keeps the words read until then.
  api_->Recognize(&monitor);
  if (std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator()); it) {
    page.words = collect_words(*it);
  }
  api_->Clear();
  return page;
}

int Recognizer::upright_quarters(const ImageView& image, int dpi) {
  if (!orientation_tried_) {
    orientation_tried_ = true;
    Api api(new tesseract::TessBaseAPI());
    api->SetVariable("debug_file", "/dev/null");
    // The orientation model is of the older kind, which only that engine reads.
    if (api->Init(nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) == 0) {
      api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
      orientation_ = std::move(api);
    }
  }
  if (!orientation_) return 0;
  orientation_->SetImage(image.pixels, image.width, image.height, image.bytes_per_pixel,
                         image.stride);
  orientation_->SetSourceResolution(dpi);
  int degrees = 0;
  float confidence = 0;
  const char* script = nullptr;
  float script_confidence = 0;
  bool found =
      orientation_->DetectOrientationScript(&degrees, &confidence, &script, &script_confidence);
  orientation_->Clear();
  if (!found || confidence < kMinOrientationConfidence) return 0;
  // The model tells how far the page is turned clockwise; turning it on
  // by the rest of a whole turn sets it upright.
  return ((360 - degrees) / 90) % 4;
}

RecognizedPage Recognizer::read(const ImageView& image, int dpi) {
  keep_recognition_single_threaded();
  if (static_cast<long long>(image.width) * image.height > kMaxTurnedPixels) {
    return read_as_is(image, dpi);
  }
  const int quarters = upright_quarters(image, dpi);
  // Only a page that must be turned is copied.
  std::optional<OwnedGrey> upright;
  if (quarters != 0) upright = turn_quarters(grey_copy(image), quarters);
  double skew = text_skew_degrees(upright ? upright->view() : image);
  if (std::abs(skew) < kMinSkewDegrees) skew = 0;
  if (quarters == 0 && skew == 0) return read_as_is(image, dpi);

  if (!upright) upright = grey_copy(image);
  Turn turn{quarters, -skew, image.width, image.height, upright->width, upright->height};
  if (skew != 0) {
    upright = turn_degrees(*upright, turn.degrees);
    turn.out_width = upright->width;
    turn.out_height = upright->height;
  }
  RecognizedPage turned = placed_back(read_as_is(upright->view(), dpi), turn);
  if (quarters == 0) return turned;
  upright.reset();
  // A sparse page can fool the orientation model; the reading that finds
  // more it is sure of stands.
  RecognizedPage as_is = read_as_is(image, dpi);
  return confident_characters(as_is) > confident_characters(turned) ? as_is : turned;
}

}  // namespace qm::ocr
