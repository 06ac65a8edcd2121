#include "detect/filler_text.h"

#include <algorithm>
#include <array>
#include <string>

#include "util/unicode.h"

namespace qm::detect {
namespace {

// What a box says instead of what it hides, lower case.
constexpr std::array<std::string_view, 12> kFillerWords = {
    "redacted", "redaction", "redactions", "confidential", "privileged", "privilege",
    "withheld", "removed",   "sealed",     "classified",   "exempt",     "exemption",
};

// Letters and digits make words; everything else (spaces, punctuation,
// block characters, asterisks) separates them.
bool is_word_character(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return !is_white_space(c) && !(c >= 0x2000 && c <= 0x2BFF) && c != 0x00A0 && c != 0xFFFD;
}

char32_t ascii_lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool all_x(std::u32string_view word) {
  return std::ranges::all_of(word, [](char32_t c) { return c == 'x'; });
}

// The designations of exemptions in freedom-of-information redactions,
// "(b)(6)" or "(b)(7)(C)", read as words: "b", then numbers and single letters.
bool is_exemption_code_part(std::u32string_view word) {
  if (word.size() == 1) return true;
  return std::ranges::all_of(word, [](char32_t c) { return c >= '0' && c <= '9'; }) &&
         word.size() <= 2;
}

bool is_filler_word(std::u32string_view word) {
  if (all_x(word)) return true;
  std::string ascii;
  for (char32_t c : word) {
    if (c >= 0x80) return false;
    ascii += static_cast<char>(c);
  }
  return std::ranges::find(kFillerWords, ascii) != kFillerWords.end();
}

}  // namespace

bool is_filler_text(std::string_view text) {
  std::vector<std::u32string> words(1);
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = next_code_point(text, at);
    if (is_word_character(c)) {
      words.back() += ascii_lower(c);
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();

  std::erase_if(words, [](const std::u32string& word) { return is_filler_word(word); });
  // What is left is an exemption code or real text.
  bool exemption =
      (text.find("(b)") != std::string_view::npos || text.find("(B)") != std::string_view::npos) &&
      std::ranges::all_of(words,
                          [](const std::u32string& word) { return is_exemption_code_part(word); });
  return words.empty() || exemption;
}

}  // namespace qm::detect
