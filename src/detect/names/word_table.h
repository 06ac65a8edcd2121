#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm::detect::names {

// What the build's word lists say of one word.
struct WordFacts {
  static constexpr std::uint32_t kListedName = 1;  // in the list of given names and surnames
  static constexpr std::uint32_t kCommonWord = 2;  // a lower-case entry of the English word list
  static constexpr std::uint32_t kProperNoun = 4;  // a capitalised entry of the English word list
  static constexpr int kFlagShift = 29;            // entries keep their flags above the offset

  std::uint32_t flags = 0;

  bool listed_name() const { return (flags & kListedName) != 0; }
  bool common_word() const { return (flags & kCommonWord) != 0; }
  bool proper_noun() const { return (flags & kProperNoun) != 0; }
};

// The facts of a word given in its folded form (see letters.h); nothing
// for a word neither list holds.
WordFacts word_facts(std::string_view folded_word);

// The table the build generates: kWordCount keys, sorted bytewise, stored
// end to end in kWordKeys; entry i holds where key i starts and, above
// kFlagShift, its facts; entry kWordCount holds where the keys end.
extern const std::uint32_t kWordEntries[];
extern const std::size_t kWordCount;
extern const char kWordKeys[];

}  // namespace qm::detect::names
