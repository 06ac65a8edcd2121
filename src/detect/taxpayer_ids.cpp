#include "detect/checks.h"
#include "detect/kind_finders.h"

namespace qm::detect {
namespace {

bool taxpayer_id(std::string_view text, Span span) {
  std::string_view found = span_text(text, span);
  return ssn_check(found) || itin_check(found);
}

}  // namespace

// Nine digits without separators are too common (order, serial and
// routing numbers) to count without a label that says what they are.
Finder taxpayer_id_finder() {
  return pattern_finder(
      R"((?i:\b(?:ssn|ss#|ss\s*no\.?|soc\.?\s+sec\.?|social\s+security|itin|tin|taxpayer\s+id(?:entification)?)(?:\s+(?:number|no\.?|num\.?|#))?\s*[:#]?\s*)(\d{9})\b)"
      R"(|\b(\d{3}[- ]\d{2}[- ]\d{4}|\d{3}\.\d{2}\.\d{4})\b)",
      taxpayer_id);
}

Finder employer_id_finder() {
  return pattern_finder(R"(\b\d{2}-\d{7}\b)");
}

}  // namespace qm::detect
