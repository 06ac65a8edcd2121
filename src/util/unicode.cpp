/*
 * Decodes, repairs and measures UTF-8 text that may hold malformed bytes. The loops over text step
 * with `next_code_point`, which moves the position by at least one byte, so they end on any input.
 * Functions that keep the original bytes copy the slice between the old and new position, while
 * `valid_utf8` and `utf16_units` encode the decoded value anew. The decoder lets surrogates and
 * values past U+10FFFF through, so those two replace them first.
 */
#include "util/unicode.h"

namespace qm {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// `at` must be below the size of the text, as the lead byte is read first.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  // Bytes 0x80 to 0xBF only continue a sequence, so as a lead they get length 0 and count as
  // malformed.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead. For C3 A9 the mask is 0x7F >> 2 = 0x1F, leaving 3, and the
  // loop makes (3 << 6) | 0x29 = 0xE9.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      // Steps one byte, not `length`, so a good character after a broken one survives: C3 41 reads
      // as U+FFFD, then "A".
      ++at;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i) & 0x3F);
  }
  at += length;
  return c;
}

// Encodes the value as given; callers replace surrogates and values past U+10FFFF beforehand.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  // A starting size only: one malformed byte becomes the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = next_code_point(text, at);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    append_utf8(out, c);
  }
  return out;
}

std::vector<unsigned short> utf16_units(std::string_view text) {
  std::vector<unsigned short> units;
  // Enough for any text: no character yields more units than it had bytes, and one more holds the
  // closing zero.
  units.reserve(text.size() + 1);
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = next_code_point(text, at);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
      c -= 0x10000;
      units.push_back(static_cast<unsigned short>(0xD800 + (c >> 10)));
      units.push_back(static_cast<unsigned short>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<unsigned short>(c));
    }
  }
  units.push_back(0);
  return units;
}

bool is_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

// The answer is a view into `text` and is valid only as long as its storage.
std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the last non-white-space character
  bool seen = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t before = at;
    if (is_white_space(next_code_point(text, at))) continue;
    if (!seen) start = before;
    seen = true;
    end = at;
  }
  return seen ? text.substr(start, end - start) : std::string_view();
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::optional<char32_t> first_control(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = next_code_point(text, at);
    if (is_control(c)) return c;
  }
  return std::nullopt;
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    char32_t c = next_code_point(text, at);
    // A malformed byte reads as U+FFFD, which is no control: kept as it was.
    if (!is_control(c)) out.append(text.substr(start, at - start));
  }
  return out;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) next_code_point(text, at);
  return count;
}

std::vector<std::string> white_space_words(std::string_view text) {
  // The last word is the one being filled. A run of white space opens at most one new word, and
  // one still empty at the end is dropped, so " a  b " gives "a" and "b".
  std::vector<std::string> words(1);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    char32_t c = next_code_point(text, at);
    if (!is_white_space(c)) {
      words.back().append(text.substr(start, at - start));
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

}  // namespace qm
