#include "detect/iban.h"
#include "detect/kind_finders.h"

namespace qm::detect {

// The number's own class is case-sensitive ([A-Z0-9 -]): only its label is
// matched regardless of case, so "routing 021000021 and account" stops at
// the digits instead of swallowing the lower-case words after them.
Finder account_finder() {
  return joined_finders({
      find_ibans,
      pattern_finder(
          R"((?i)\b(?:acct|account|routing|aba)\.?\s*(?:no\.?|number|#)?\s*[:#]?\s*(?-i)([A-Z0-9][A-Z0-9 -]{3,30}[0-9]))"),
  });
}

}  // namespace qm::detect
