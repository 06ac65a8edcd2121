#pragma once

#include <string_view>

namespace qm::detect::names {

// What a word means to the name detector beyond the word lists, looked up
// by its folded form (see letters.h) without a trailing full stop.
enum class Cue {
  None,
  Title,         // Mr., Dr., Judge: the words after it name a person
  Role,          // Plaintiff, Witness, the child: a person is named next to it
  Greeting,      // Dear, Hi: a letter's salutation
  Label,         // From:, To:, cc:, Name: (only with the colon)
  SignOff,       // Sincerely, Respectfully submitted: a signature follows
  Speech,        // said, testified: after a name, the person acted
  Particle,      // de, van, von: lower-case words inside a surname
  Suffix,        // Jr., III, Esq., M.D.
  Abbreviated,   // Wm., Geo., Thos.: given names written short
  Organisation,  // Inc., LLC, University, Hospital: the words before it are not a person
  Place,         // Street, County, a state or a large city: not a person
  NotAName,      // months, weekdays, fonts, legal terms, words of address
};

Cue cue_of(std::string_view folded_word);

// Words that begin multi-word place and font names ("New York", "San
// Diego", "Times New Roman"): a capitalised run that begins with one is
// not a person.
bool starts_place_name(std::string_view folded_word);

}  // namespace qm::detect::names
