/*
 * Walks the characters once, stretching a run from run_start to run_last, and turns it into a hit
 * when a visible character or the end of the text closes it.
 */
#include "detect/hidden_hits.h"

#include <string>

namespace qm::detect {
namespace {

std::size_t end_of(const pdf::PageText& text, std::size_t position) {
  // Offsets count bytes, so the next character's offset keeps a multi-byte character whole.
  return position + 1 < text.chars.size() ? text.chars[position + 1].offset : text.text.size();
}

}  // namespace

std::vector<Hit> hidden_text_hits(const pdf::PageText& whole, const std::vector<bool>& hidden,
                                  std::uint16_t page_number) {
  std::vector<Hit> hits;
  std::optional<std::size_t> run_start;
  std::size_t run_last = 0;
  auto emit = [&] {
    if (!run_start) return;
    std::size_t start = whole.chars[*run_start].offset;
    std::size_t end = end_of(whole, run_last);
    auto rects = span_rects(whole, start, end);
    if (!rects.empty()) {
      hits.push_back({page_number, std::string(kHiddenKind), whole.text.substr(start, end - start),
                      std::move(rects), kHiddenConfidence});
    }
    run_start.reset();
  };
  for (std::size_t i = 0; i < whole.chars.size() && i < hidden.size(); ++i) {
    const pdf::TextChar& c = whole.chars[i];
    if (!c.has_box) continue;  // white space: neither ends a run nor starts one
    if (hidden[i]) {
      if (!run_start) run_start = i;
      // Only hidden characters move the end, so white space trailing the run stays out of the hit.
      run_last = i;
    } else {
      emit();
    }
  }
  // A run still open here met no visible character to close it.
  emit();
  return hits;
}

}  // namespace qm::detect
