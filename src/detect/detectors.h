#pragma once

#include <string_view>
#include <vector>

#include "detect/span_finders.h"

namespace qm::detect {

struct Detector {
  std::string_view name;
  Finder find;
  float confidence;
  // Loads what the finder needs before its first page, so that the cost
  // overlaps the reading of that page; nullptr when there is nothing to load.
  void (*prepare)() = nullptr;
};

// The detectors in their fixed order, built on first use (concurrent first
// users wait for one build) and shared read-only afterwards.
const std::vector<Detector>& detector_table();

}  // namespace qm::detect
