#pragma once

#include <string_view>
#include <vector>

#include "detect/regex.h"

namespace qm::detect {

struct Detector {
  std::string_view name;
  Regex expression;
  bool (*check)(std::string_view text);  // nullptr: every match counts
  float confidence;
};

// The nine detectors in their fixed order, compiled on first use (concurrent
// first users wait for one build) and shared read-only afterwards.
const std::vector<Detector>& detector_table();

}  // namespace qm::detect
