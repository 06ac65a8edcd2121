/*
 * Makes plain terms and "re:" expressions go through one compiler, by escaping the plain ones
 * first.
 */
#include "detect/search_terms.h"

#include "util/unicode.h"

namespace qm::detect {

std::string escape_literal(std::string_view term) {
  static constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$#&-~";
  std::string out;
  for (char c : term) {
    // A term "a.b" becomes "a\.b", so the dot matches only a dot.
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

Result<std::vector<SearchTerm>> prepare_terms(const std::vector<std::string>& terms) {
  std::vector<SearchTerm> prepared;
  for (const std::string& raw : terms) {
    std::string_view term = trim_white_space(raw);
    if (term.empty()) continue;
    // The prefix is matched in lower case only, so "RE:x" is searched literally, and a space after
    // "re:" belongs to the expression.
    std::string pattern =
        term.starts_with("re:") ? std::string(term.substr(3)) : escape_literal(term);
    auto expression = Regex::compile(pattern, CaseMode::Insensitive);
    if (!expression) {
      return fail("Search pattern \"" + std::string(term) +
                  "\" is not valid: " + expression.error());
    }
    prepared.push_back({std::string(term), std::move(*expression)});
  }
  return prepared;
}

}  // namespace qm::detect
