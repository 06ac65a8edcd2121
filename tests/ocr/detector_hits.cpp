#include "ocr/detector_hits.h"

#include <algorithm>
#include <stdexcept>

#include "detect/detectors.h"

namespace qm::testing {

std::vector<detect::Hit> detector_hits(const pdf::PageText& text,
                                       const std::vector<std::string>& kinds) {
  std::vector<detect::Hit> hits;
  detect::MatchScratch scratch;
  for (const detect::Detector& detector : detect::detector_table()) {
    if (std::find(kinds.begin(), kinds.end(), detector.name) == kinds.end()) continue;
    for (std::size_t from = 0; from < text.text.size();) {
      auto found = detector.expression.find(text.text, from, scratch);
      if (!found) throw std::runtime_error(found.error());
      if (!*found || (*found)->whole.empty()) break;
      detect::Span span = (*found)->group1.value_or((*found)->whole);
      from = (*found)->whole.end;
      std::string matched = text.text.substr(span.start, span.end - span.start);
      if (detector.check != nullptr && !detector.check(matched)) continue;
      auto rects = detect::span_rects(text, span.start, span.end);
      if (rects.empty()) continue;
      hits.push_back({0, std::string(detector.name), matched, rects, detector.confidence});
    }
  }
  return hits;
}

}  // namespace qm::testing
