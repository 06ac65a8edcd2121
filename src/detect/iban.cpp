#include "detect/iban.h"

#include "detect/checks.h"

namespace qm::detect {
namespace {

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
  return is_letter(c) || is_digit(c);
}
// Bytes of other scripts count as word characters too, so that an IBAN is
// never cut out of a longer word.
bool is_word_byte(char c) {
  return is_alnum(c) || static_cast<unsigned char>(c) >= 0x80;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The end of the IBAN that starts at `at`: exactly the country's length of
// letters and digits, single spaces allowed between them, and no letter or
// digit right after. Answers `at` when there is none.
std::size_t iban_end(std::string_view text, std::size_t at) {
  if (at + 4 >= text.size() || (at > 0 && is_word_byte(text[at - 1])) || !is_letter(text[at]) ||
      !is_letter(text[at + 1]) || !is_digit(text[at + 2]) || !is_digit(text[at + 3])) {
    return at;
  }
  std::string country{upper(text[at]), upper(text[at + 1])};
  int length = iban_length(country);
  if (length == 0) return at;
  int taken = 0;
  std::size_t end = at;
  while (end < text.size() && taken < length) {
    if (is_alnum(text[end])) {
      ++taken;
      ++end;
    } else if (text[end] == ' ' && end + 1 < text.size() && is_alnum(text[end + 1])) {
      ++end;
    } else {
      break;
    }
  }
  if (taken != length || (end < text.size() && is_word_byte(text[end]))) return at;
  return iban_check(text.substr(at, end - at)) ? end : at;
}

}  // namespace

Result<void> find_ibans(std::string_view text, MatchScratch&, std::vector<Span>& spans) {
  for (std::size_t at = 0; at + 4 < text.size();) {
    std::size_t end = iban_end(text, at);
    if (end > at) {
      spans.push_back({at, end});
      at = end;
    } else {
      ++at;
    }
  }
  return {};
}

bool inside_iban(std::string_view text, Span span) {
  // No IBAN is longer than 34 characters plus the spaces between its groups.
  constexpr std::size_t kLongestPrinted = 42;
  std::size_t from = span.start > kLongestPrinted ? span.start - kLongestPrinted : 0;
  for (std::size_t at = from; at <= span.start; ++at) {
    if (iban_end(text, at) >= span.end) return true;
  }
  return false;
}

}  // namespace qm::detect
