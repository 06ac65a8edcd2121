#include "detect/checks.h"
#include "detect/kind_finders.h"

namespace qm::detect {
namespace {

constexpr std::string_view kLabels[] = {"ssn",         "ss",
                                        "ss#",         "soc sec",
                                        "soc. sec",    "social security",
                                        "itin",        "tin",
                                        "taxpayer id", "taxpayer identification"};

// Nine digits without separators are too common (order, serial and
// routing numbers) to count without a label that says what they are.
bool taxpayer_id(std::string_view text, Span span) {
  std::string_view found = span_text(text, span);
  if (found.size() == 9 && !label_before(text, span.start, kLabels)) return false;
  return ssn_check(found) || itin_check(found);
}

}  // namespace

Finder taxpayer_id_finder() {
  return pattern_finder(
      R"(\b(?:[0-9]{9}|[0-9]{3}[- ][0-9]{2}[- ][0-9]{4}|[0-9]{3}\.[0-9]{2}\.[0-9]{4})\b)",
      taxpayer_id);
}

Finder employer_id_finder() {
  return pattern_finder(R"(\b[0-9]{2}-[0-9]{7}\b)");
}

}  // namespace qm::detect
