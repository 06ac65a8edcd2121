/*
 * Searches each chunk joined to the tail of the data before it, and stops looking for a needle
 * once it is found.
 */
#include "scrub/needle_search.h"

#include <algorithm>

namespace qm::scrub {

NeedleSearch::NeedleSearch(std::span<const std::string> needles)
    : Pipeline("source string search", nullptr), needles_(needles), found_(needles.size()) {
  for (const std::string& needle : needles_) overlap_ = std::max(overlap_, needle.size() - 1);
}

void NeedleSearch::write(unsigned char const* data, size_t length) {
  window_.append(reinterpret_cast<const char*>(data), length);
  for (std::size_t i = 0; i < needles_.size(); ++i) {
    if (!found_[i] && window_.find(needles_[i]) != std::string::npos) found_[i] = true;
  }
  // With a longest needle of 5 bytes the last 4 stay, enough to complete one split between two
  // writes.
  if (window_.size() > overlap_) window_.erase(0, window_.size() - overlap_);
}

}  // namespace qm::scrub
