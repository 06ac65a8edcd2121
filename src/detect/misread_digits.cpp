#include "detect/misread_digits.h"

#include <optional>

#include "util/unicode.h"

namespace qm::detect {
namespace {

// What a letter stands for when it stands for a digit.
std::optional<char> digit_for(char32_t c) {
  switch (c) {
    case U'O':
    case U'o':
      return '0';
    case U'I':
    case U'l':
    case U'|':
      return '1';
    case U'S':
      return '5';
    case U'B':
      return '8';
    default:
      return std::nullopt;
  }
}

bool is_dash(char32_t c) {
  // Hyphen, non-breaking hyphen, figure dash, en dash, em dash, minus sign.
  return c == U'\u2010' || c == U'\u2011' || c == U'\u2012' || c == U'\u2013' || c == U'\u2014' ||
         c == U'\u2212';
}

bool is_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// A letter of any script: a run of confusable letters next to one is part
// of a word ("Hello", "SSN"), not of a number.
bool is_letter(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  return c >= 0xC0 && !is_white_space(c) && !is_dash(c) && c != U'\u00D7' && c != U'\u00F7' &&
         !(c >= 0x2000 && c <= 0x2BFF);
}

// What may stand between the groups of a number.
bool is_separator(char32_t c) {
  return c == U'-' || c == U' ' || c == U'.' || c == U'/' || c == U'(' || c == U')' || is_dash(c);
}

struct CodePoint {
  char32_t c;
  std::size_t start;
  std::size_t end;
};

std::vector<CodePoint> code_points(std::string_view text) {
  std::vector<CodePoint> points;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    char32_t c = next_code_point(text, at);
    points.push_back({c, start, at});
  }
  return points;
}

// The longest run of confusable letters that is a digit or two of a
// number, not a word: a run of three or more is a word ("BOSS", "lol").
constexpr std::size_t kLongestLetterRun = 2;

// Which code points are letters standing for digits: runs of at most
// kLongestLetterRun confusable letters with no other letter against them,
// touching a digit, or with digits beyond a separator on both sides
// ("256-OO-8733").
std::vector<bool> digit_letters(const std::vector<CodePoint>& points) {
  std::vector<bool> read(points.size(), false);
  auto at = [&](std::ptrdiff_t i) -> std::optional<char32_t> {
    if (i < 0 || static_cast<std::size_t>(i) >= points.size()) return std::nullopt;
    return points[static_cast<std::size_t>(i)].c;
  };
  auto digit_at = [&](std::ptrdiff_t i) { return at(i) && is_digit(*at(i)); };
  std::size_t i = 0;
  while (i < points.size()) {
    if (!digit_for(points[i].c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < points.size() && digit_for(points[end].c)) ++end;
    auto first = static_cast<std::ptrdiff_t>(i);
    auto last = static_cast<std::ptrdiff_t>(end) - 1;
    auto before = at(first - 1);
    auto after = at(last + 1);
    bool in_word = (before && is_letter(*before)) || (after && is_letter(*after));
    bool touches_digit = digit_at(first - 1) || digit_at(last + 1);
    bool digits_beyond = before && is_separator(*before) && digit_at(first - 2) && after &&
                         is_separator(*after) && digit_at(last + 2);
    if (end - i <= kLongestLetterRun && !in_word && (touches_digit || digits_beyond)) {
      for (std::size_t k = i; k < end; ++k) read[k] = true;
    }
    i = end;
  }
  return read;
}

}  // namespace

DigitReading DigitReading::of(std::string_view text) {
  DigitReading reading;
  std::vector<CodePoint> points = code_points(text);
  std::vector<bool> letters = digit_letters(points);
  auto digit_like = [&](std::size_t i) { return is_digit(points[i].c) || letters[i]; };
  reading.text_.reserve(text.size());
  reading.origin_.reserve(text.size() + 1);
  reading.from_letter_.reserve(text.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CodePoint& point = points[i];
    bool dash_between_digits = is_dash(point.c) && i > 0 && i + 1 < points.size() &&
                               digit_like(i - 1) && digit_like(i + 1);
    if (letters[i] || dash_between_digits) {
      reading.text_ += letters[i] ? *digit_for(point.c) : '-';
      reading.origin_.push_back(point.start);
      reading.from_letter_.push_back(letters[i]);
      reading.changed_ = true;
      continue;
    }
    for (std::size_t byte = point.start; byte < point.end; ++byte) {
      reading.text_ += text[byte];
      reading.origin_.push_back(byte);
      reading.from_letter_.push_back(false);
    }
  }
  reading.origin_.push_back(text.size());
  return reading;
}

Span DigitReading::in_page_text(Span read) const {
  std::size_t last = origin_.size() - 1;
  return {origin_[std::min(read.start, last)], origin_[std::min(read.end, last)]};
}

std::size_t DigitReading::letters_read_as_digits(Span read) const {
  std::size_t count = 0;
  for (std::size_t at = read.start; at < read.end && at < from_letter_.size(); ++at) {
    count += from_letter_[at] ? 1 : 0;
  }
  return count;
}

}  // namespace qm::detect
