#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "detect/names/name_cues.h"
#include "detect/names/word_table.h"

namespace qm::detect::names {

// One word of a page's text as the name detector sees it: letters joined
// by inner apostrophes and hyphens ("O'Brien", "Smith-Jones"), without a
// trailing possessive "'s".
struct NameToken {
  std::size_t start = 0;
  std::size_t end = 0;    // after the word, before any possessive or full stop
  std::size_t after = 0;  // after the possessive and the full stop, where present
  int letters = 0;
  bool capitalised = false;  // begins with a capital letter
  bool all_caps = false;     // every letter a capital
  bool full_stop = false;    // directly followed by "."
  bool possessive = false;   // directly followed by "'s"
  std::string folded;        // see letters.h
  Cue cue = Cue::None;
  WordFacts facts;  // looked up for capitalised words only

  bool line_marker = false;  // "Q." or "A." opening a line of a transcript

  bool initial() const { return letters == 1 && capitalised && full_stop && !line_marker; }
};

// The words of the text in order.
std::vector<NameToken> name_tokens(std::string_view text);

}  // namespace qm::detect::names
