#include "ocr/ocr_text.h"

#include <algorithm>
#include <string_view>

#include "util/unicode.h"

namespace qm::ocr {
namespace {

std::optional<pdf::Rect> glyph_box(const Glyph& glyph, const PixelBox& word, float width,
                                   float height) {
  if (glyph.right <= glyph.left || word.bottom <= word.top) return std::nullopt;
  return pdf::Rect{static_cast<float>(glyph.left) / width, static_cast<float>(word.top) / height,
                   static_cast<float>(glyph.right - glyph.left) / width,
                   static_cast<float>(word.bottom - word.top) / height};
}

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A character an address's name may end with.
bool name_char(char c) {
  return ascii_alnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

// A domain such as example.com, with the sentence's punctuation after it.
bool domain(std::string_view text) {
  while (!text.empty() &&
         std::string_view(".,;:!?)\"'").find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  std::size_t dot = text.find('.');
  if (text.empty() || !ascii_alnum(text.front()) || dot == std::string_view::npos ||
      dot + 1 >= text.size()) {
    return false;
  }
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return ascii_alnum(c) || c == '.' || c == '-'; });
}

// Whether two words on one line are the halves of an e-mail address. The
// English model sets a space before the "@" of about half the addresses it
// reads (7 of 32 over four type sizes at 200 and 300 dpi), and nowhere
// else; an address holds no space, so its halves are joined again.
bool address_halves(const std::string& before, const std::string& after) {
  if (before.empty() || after.empty()) return false;
  if (after.front() == '@') {
    return name_char(before.back()) && domain(std::string_view(after).substr(1));
  }
  if (before.back() == '@') {
    return before.size() > 1 && name_char(before[before.size() - 2]) && domain(after);
  }
  return false;
}

void append_separator(pdf::PageText& text, char separator) {
  text.chars.push_back({text.text.size(), false, {}});
  text.text += separator;
}

}  // namespace

pdf::PageText to_page_text(const RecognizedPage& page) {
  pdf::PageText text;
  if (page.width <= 0 || page.height <= 0) return text;
  auto width = static_cast<float>(page.width);
  auto height = static_cast<float>(page.height);

  const RecognizedWord* previous = nullptr;
  for (const RecognizedWord& word : page.words) {
    if (word.confidence < kMinWordConfidence) continue;
    if (previous != nullptr) {
      if (word.starts_line) {
        append_separator(text, '\n');
      } else if (!address_halves(previous->text(), word.text())) {
        append_separator(text, ' ');
      }
    }
    previous = &word;
    for (const Glyph& glyph : word.glyphs) {
      std::optional<pdf::Rect> box = glyph_box(glyph, word.box, width, height);
      // Every code point of a cluster shares the cluster's box.
      for (std::size_t at = 0; at < glyph.text.size();) {
        std::size_t start = at;
        next_code_point(glyph.text, at);
        text.chars.push_back({text.text.size(), box.has_value(), box.value_or(pdf::Rect{})});
        text.text.append(glyph.text, start, at - start);
      }
    }
  }
  return text;
}

}  // namespace qm::ocr
