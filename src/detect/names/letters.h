#pragma once

#include <string>
#include <string_view>

namespace qm::detect::names {

// The letters of the scripts names are written in here (Latin with its
// accented forms, Greek, Cyrillic), told apart by case. Other code points
// are not letters to the name detector.
enum class LetterCase { None, Upper, Lower, Caseless };

LetterCase letter_case(char32_t c);
inline bool is_letter(char32_t c) {
  return letter_case(c) != LetterCase::None;
}
char32_t lower_letter(char32_t c);

// The word in lower case, with the typographic apostrophe read as the
// plain one: the form the word table is keyed by.
std::string folded(std::string_view word);

// The folded word with the accents taken off its Latin letters ("müller"
// to "muller"), for word lists written without them.
std::string without_accents(std::string_view folded_word);

}  // namespace qm::detect::names
