#include "detect/names/letters.h"

#include "util/unicode.h"

namespace qm::detect::names {

LetterCase letter_case(char32_t c) {
  if (c >= U'A' && c <= U'Z') return LetterCase::Upper;
  if (c >= U'a' && c <= U'z') return LetterCase::Lower;
  if (c < 0xC0) return LetterCase::None;
  // Latin-1: capitals then small letters, each with a sign in the middle.
  if (c <= 0xDE) return c == 0xD7 ? LetterCase::None : LetterCase::Upper;
  if (c <= 0xFF) return c == 0xF7 ? LetterCase::None : LetterCase::Lower;
  // Latin Extended-A pairs each capital with the small letter after it,
  // except for a run in the middle where the pairs start on odd points.
  if (c <= 0x17F) {
    bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return LetterCase::Lower;
    return ((c % 2 == 1) == odd_pairs) ? LetterCase::Upper : LetterCase::Lower;
  }
  if (c <= 0x24F) return LetterCase::Caseless;  // Latin Extended-B: rare in names
  if (c >= 0x391 && c <= 0x3A9) return LetterCase::Upper;
  if (c >= 0x3AC && c <= 0x3CE) return LetterCase::Lower;
  if (c >= 0x400 && c <= 0x42F) return LetterCase::Upper;
  if (c >= 0x430 && c <= 0x45F) return LetterCase::Lower;
  if (c >= 0x1E00 && c <= 0x1EFF) return c % 2 == 0 ? LetterCase::Upper : LetterCase::Lower;
  return LetterCase::None;
}

char32_t lower_letter(char32_t c) {
  if (letter_case(c) != LetterCase::Upper) return c;
  if (c <= U'Z') return c + 0x20;
  if (c <= 0xDE) return c + 0x20;
  if (c <= 0x17F || (c >= 0x1E00 && c <= 0x1EFF)) return c + 1;
  if (c <= 0x3A9) return c + 0x20;
  if (c <= 0x40F) return c + 0x50;
  return c + 0x20;
}

std::string folded(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  std::size_t at = 0;
  while (at < word.size()) {
    char32_t c = next_code_point(word, at);
    if (c == 0x2019 || c == 0x2018) c = U'\'';
    append_utf8(out, lower_letter(c));
  }
  return out;
}

std::string without_accents(std::string_view folded_word) {
  // The base letters of U+00E0 to U+00FF and of U+0100 to U+017F, in
  // order; '.' marks a letter kept as it is.
  static constexpr std::string_view kLatin1 = "aaaaaaaceeeeiiii.nooooo.ouuuuy.y";
  static constexpr std::string_view kExtendedA =
      "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii..jjkk.llllllllllnnnnnnnnnoooooo.."
      "rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
  std::string out;
  out.reserve(folded_word.size());
  std::size_t at = 0;
  while (at < folded_word.size()) {
    char32_t c = next_code_point(folded_word, at);
    char base = '.';
    if (c >= 0xE0 && c <= 0xFF) base = kLatin1[c - 0xE0];
    if (c >= 0x100 && c <= 0x17F) base = kExtendedA[c - 0x100];
    if (base == '.') {
      append_utf8(out, c);
    } else {
      out += base;
    }
  }
  return out;
}

}  // namespace qm::detect::names
