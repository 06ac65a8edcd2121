#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "detect/regex.h"

namespace qm::detect {

// A page's text as a reader takes its numbers: where a recogniser or a
// hurried typist put a letter for a digit inside a run of digits (O or o
// for 0; I, l or | for 1; S for 5; B for 8), the digit, and an en dash,
// em dash or other dash between two digits as a hyphen. Everything else
// stays as it stands.
class DigitReading {
 public:
  static DigitReading of(std::string_view text);

  // The text as read; the same bytes as the page text when nothing was
  // read differently.
  const std::string& text() const { return text_; }
  bool changed() const { return changed_; }

  // The bytes of the page text that a span of the read text stands for.
  Span in_page_text(Span read) const;

  // How many letters of the span were read as digits.
  std::size_t letters_read_as_digits(Span read) const;

 private:
  std::string text_;
  // For each byte of the read text, and one past its end, where it stands
  // in the page text.
  std::vector<std::size_t> origin_;
  // For each byte of the read text, whether it is a letter read as a digit.
  std::vector<bool> from_letter_;
  bool changed_ = false;
};

// A span found only in the read text counts when letters are at most this
// share of its digits: more, and it is more likely a word or a code than a
// misread number.
inline constexpr std::size_t kDigitsPerMisreadLetter = 3;

// What a misread number's confidence is multiplied by: the reading may be
// wrong, so the reviewer should look at it.
inline constexpr float kMisreadConfidenceFactor = 0.8f;

}  // namespace qm::detect
