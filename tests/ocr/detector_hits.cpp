/*
 * Runs the detectors whose names are in the given list over one page's text and turns their spans
 * into hits that carry the text, the rectangles and the detector's confidence.
 */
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
    std::vector<detect::Span> spans;
    auto found = detector.find(text.text, scratch, spans);
    if (!found) throw std::runtime_error(found.error());
    for (const detect::Span& span : spans) {
      // A span that has no rectangle on the page gives no hit, so a caller can rely on rects being
      // non-empty in what comes back.
      auto rects = detect::span_rects(text, span.start, span.end);
      if (rects.empty()) continue;
      hits.push_back({0, std::string(detector.name),
                      text.text.substr(span.start, span.end - span.start), rects,
                      detector.confidence});
    }
  }
  return hits;
}

}  // namespace qm::testing
