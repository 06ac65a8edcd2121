#pragma once

#include <string>
#include <vector>

#include "detect/scan.h"

namespace qm::testing {

// The hits the scan's detectors of these kinds find in one page's text, in
// the scan's order, for comparing a page's reading with its text layer.
std::vector<detect::Hit> detector_hits(const pdf::PageText& text,
                                       const std::vector<std::string>& kinds);

}  // namespace qm::testing
