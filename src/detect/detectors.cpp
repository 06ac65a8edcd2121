#include "detect/detectors.h"

#include <stdexcept>

#include "detect/checks.h"

namespace qm::detect {
namespace {

struct Definition {
  std::string_view name;
  std::string_view pattern;
  bool (*check)(std::string_view);
  float confidence;
};

// The account number's own class is case-sensitive ([A-Z0-9 -]): only its
// label is matched regardless of case, so "routing 021000021 and account"
// stops at the digits instead of swallowing the lower-case words after them.
constexpr Definition kDefinitions[] = {
    {"ssn", R"(\b\d{3}[- ]\d{2}[- ]\d{4}\b)", ssn_check, 0.95f},
    {"email", R"((?i)\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b)", nullptr, 0.99f},
    {"phone", R"((?:\+?1[\s.-]?)?(?:\(\d{3}\)|\b\d{3})[\s.-]?\d{3}[\s.-]\d{4}\b)", nullptr, 0.85f},
    {"card", R"(\b(?:\d[ -]?){12,18}\d\b)", card_check, 0.9f},
    {"account",
     R"((?i)\b(?:acct|account|routing|iban)\.?\s*(?:no\.?|number|#)?\s*[:#]?\s*(?-i)([A-Z0-9][A-Z0-9 -]{3,30}\d))",
     nullptr, 0.8f},
    {"ein", R"(\b\d{2}-\d{7}\b)", nullptr, 0.6f},
    {"dob",
     R"((?i)\b(?:dob|d\.o\.b\.|date of birth|born)\s*[:\-]?\s*([0-9]{1,2}[/.-][0-9]{1,2}[/.-][0-9]{2,4}|[a-z]+ \d{1,2},? \d{4}))",
     nullptr, 0.9f},
    {"date", R"(\b(?:0?[1-9]|1[0-2])[/-](?:0?[1-9]|[12]\d|3[01])[/-](?:19|20)\d{2}\b)", nullptr,
     0.4f},
    {"address",
     R"(\b\d{1,6}\s+(?:[A-Z][A-Za-z]+\.?\s+){1,4}(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Court|Ct|Way|Place|Pl|Terrace|Circle|Highway|Hwy)\b\.?(?:,?\s+(?:Apt|Suite|Ste|Unit|#)\.?\s*\w+)?)",
     nullptr, 0.75f},
};

std::vector<Detector> build_table() {
  std::vector<Detector> table;
  for (const Definition& definition : kDefinitions) {
    auto expression = Regex::compile(definition.pattern, CaseMode::Sensitive);
    // Fixed expressions: failing to compile one is a fault in this file.
    if (!expression) throw std::logic_error(expression.error());
    table.push_back(
        {definition.name, std::move(*expression), definition.check, definition.confidence});
  }
  return table;
}

}  // namespace

const std::vector<Detector>& detector_table() {
  static const std::vector<Detector> table = build_table();
  return table;
}

}  // namespace qm::detect
