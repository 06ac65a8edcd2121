#include "ocr/language.h"

#include <string>

#include "util/unicode.h"

namespace qm::ocr {
namespace {

// A run of models joined by "+" stays short; the cap keeps file names short too.
constexpr std::size_t kMaxLanguageLength = 64;

bool model_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool valid_language(std::string_view language) {
  if (language.empty() || language.size() > kMaxLanguageLength) return false;
  bool after_plus = true;  // a name may not start or end with "+", nor have "++"
  for (char c : language) {
    if (c == '+') {
      if (after_plus) return false;
      after_plus = true;
    } else if (model_name_char(c)) {
      after_plus = false;
    } else {
      return false;
    }
  }
  return !after_plus;
}

Result<void> check_language(std::string_view language) {
  if (valid_language(language)) return {};
  return fail("\"" + valid_utf8(language) + "\" is not the name of a text recognition model.");
}

}  // namespace qm::ocr
