#pragma once

#include <string>
#include <vector>

#include "detect/regex.h"

namespace qm::detect {

// The expression that matches `term` literally.
std::string escape_literal(std::string_view term);

struct SearchTerm {
  std::string text;  // as the user wrote it, trimmed
  Regex expression;
};

// Compiles the user's terms case-insensitively, in order: trimmed, blank
// ones skipped, "re:" taking the rest as an expression, anything else
// literal. The first term that does not compile fails them all with
// "Search pattern \"{term}\" is not valid: {description}".
Result<std::vector<SearchTerm>> prepare_terms(const std::vector<std::string>& terms);

}  // namespace qm::detect
