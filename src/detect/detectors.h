#pragma once

#include <string_view>
#include <vector>

#include "detect/span_finders.h"

namespace qm::detect {

struct Detector {
  std::string_view name;
  Finder find;
  float confidence;
};

// The detectors in their fixed order, built on first use (concurrent first
// users wait for one build) and shared read-only afterwards.
const std::vector<Detector>& detector_table();

}  // namespace qm::detect
