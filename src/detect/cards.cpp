/*
 * Finds 13 to 19 digits, singly spaced or hyphenated, that pass card_check outside an IBAN.
 */
#include "detect/checks.h"
#include "detect/iban.h"
#include "detect/kind_finders.h"

namespace qm::detect {

Finder card_finder() {
  return pattern_finder(R"(\b(?:[0-9][ -]?){12,18}[0-9]\b)", [](std::string_view text, Span span) {
    return card_check(span_text(text, span)) && !inside_iban(text, span);
  });
}

}  // namespace qm::detect
