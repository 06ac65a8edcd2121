#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/page_text.h"
#include "util/result.h"

namespace qm::detect {

struct Hit {
  std::uint16_t page = 0;
  std::string kind;  // a detector's name, or "term"
  std::string text;
  std::vector<pdf::Rect> rects;  // one per line the match runs over; never empty
  float confidence = 1.0f;
};

// The hits as a JSON array of {page, kind, text, rects, conf}.
std::string hits_json_text(const std::vector<Hit>& hits);

// The rectangles of the characters starting in [start, end): a character on
// the same line as the last rectangle widens it, any other starts a new one.
std::vector<pdf::Rect> span_rects(const pdf::PageText& text, std::size_t start, std::size_t end);

// Finds the selected kinds of personal data and the search terms on every
// page of the document: by page, then detectors in table order, then terms
// in their order, each in text order.
Result<std::vector<Hit>> scan(const std::string& path, const std::vector<std::string>& kinds,
                              const std::vector<std::string>& terms);

}  // namespace qm::detect
