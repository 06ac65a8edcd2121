#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fixtures/pdf_writer.h"

namespace qm::bench {

// The bytes of a text-dense document: 45 numbered lines of `sentence` per
// US-letter page, in Helvetica of `size` points.
inline std::string text_document(int pages, float size, std::string_view sentence) {
  std::vector<testing::PageSpec> layout(pages);
  for (int p = 0; p < pages; ++p) {
    for (int line = 0; line < 45; ++line) {
      layout[p].text.push_back({.x = 54,
                                .y = 740.0f - 15.0f * line,
                                .size = size,
                                .text = "Page " + std::to_string(p + 1) + ", line " +
                                        std::to_string(line + 1) + ": " + std::string(sentence)});
    }
  }
  return testing::build_pdf(layout);
}

}  // namespace qm::bench
