#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/regex.h"

// What the privacy rules of court filings let a filing show of an
// identifier: the last four digits of a taxpayer, employer, account or card
// number, the year of a birth date, the city and state of a home address,
// and a minor's initials.
namespace qm::detect {

// The part of a hit that a filing keeps readable and the parts it boxes.
struct KeptPart {
  std::vector<Span> hidden;  // byte ranges of the hit's text, in text order
  std::string kept;          // what stays readable: "6789", "1980", "Springfield, IL"
  std::string shown;         // the text with each hidden letter and digit as "•"
};

// The kept part of a hit of `kind` whose text is `text`, or nothing when the
// rules keep nothing of it: a kind they do not cover, a number of four
// digits or fewer, a date without its year, an address without a city line.
// Such a hit is boxed whole.
std::optional<KeptPart> kept_part(std::string_view kind, std::string_view text);

// A person's name as initials, "J.D." for "John Doe", titles left out.
std::string initials(std::string_view name);

}  // namespace qm::detect
