/*
 * Finds emails by one pattern, whose (?i) admits capitals too.
 */
#include "detect/kind_finders.h"

namespace qm::detect {

Finder email_finder() {
  return pattern_finder(R"((?i)\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b)");
}

}  // namespace qm::detect
