#include "detect/kind_finders.h"

namespace qm::detect {

// Licence and passport numbers have no shape of their own that tells them
// from other codes, so only the label says what they are; the number must
// hold a digit.
Finder id_number_finder() {
  return pattern_finder(
      R"((?i:\b(?:driver(?:'|’)?s?\s+licen[cs]e|driving\s+licen[cs]e|licen[cs]e|passport|DLN?)(?:\s*(?:number|no\.?|num\.?|#))?\s*[,:#]?\s*(?:(?:number|no\.?|#)\s*[:#]?\s*)?(?:(?:is|was)\s+)?)([A-Z0-9][A-Z0-9-]{3,18}[A-Z0-9])\b)",
      [](std::string_view text, Span span) {
        std::string_view found = span_text(text, span);
        return found.find_first_of("0123456789") != std::string_view::npos;
      });
}

}  // namespace qm::detect
