#pragma once

#include <string_view>
#include <vector>

#include "detect/span_finders.h"

namespace qm::detect {

// Whether a kind is also looked for in the page text as its numbers are
// read (misread_digits.h): the kinds written in digits.
enum class MisreadDigits { Skip, Read };

struct Detector {
  std::string_view name;
  Finder find;
  float confidence;
  MisreadDigits misread = MisreadDigits::Skip;
  // Loads what the finder needs before its first page, so that the cost
  // overlaps the reading of that page; nullptr when there is nothing to load.
  void (*prepare)() = nullptr;
};

// The detectors in their fixed order, built on first use (concurrent first
// users wait for one build) and shared read-only afterwards.
const std::vector<Detector>& detector_table();

}  // namespace qm::detect
