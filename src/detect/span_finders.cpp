#include "detect/span_finders.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qm::detect {

Result<void> for_each_match(const Regex& expression, std::string_view text, MatchScratch& scratch,
                            const std::function<void(const Match&)>& on_match) {
  std::size_t from = 0;
  while (from <= text.size()) {
    auto found = expression.find(text, from, scratch);
    if (!found) return fail(found.error());
    if (!*found) break;
    const Match& match = **found;
    if (match.whole.empty()) {
      // An empty match covers nothing; search again one character further.
      from = match.whole.end + 1;
      while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
      continue;
    }
    on_match(match);
    from = match.whole.end;
  }
  return {};
}

Finder pattern_finder(std::string_view pattern, SpanCheck check) {
  auto compiled = Regex::compile(pattern, CaseMode::Sensitive);
  // Fixed expressions: failing to compile one is a fault in this program.
  if (!compiled) throw std::logic_error(compiled.error());
  auto expression = std::make_shared<const Regex>(std::move(*compiled));
  return [expression, check](std::string_view text, MatchScratch& scratch,
                             std::vector<Span>& spans) -> Result<void> {
    return for_each_match(*expression, text, scratch, [&](const Match& match) {
      Span span = match.captured.value_or(match.whole);
      if (span.empty() || (check != nullptr && !check(text, span))) return;
      spans.push_back(span);
    });
  };
}

Finder joined_finders(std::vector<Finder> finders) {
  return [finders = std::move(finders)](std::string_view text, MatchScratch& scratch,
                                        std::vector<Span>& spans) -> Result<void> {
    std::vector<Span> found;
    for (const Finder& finder : finders) {
      auto searched = finder(text, scratch, found);
      if (!searched) return searched;
    }
    std::sort(found.begin(), found.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::size_t first = spans.size();
    for (const Span& span : found) {
      if (spans.size() > first && span.start < spans.back().end) {
        spans.back().end = std::max(spans.back().end, span.end);
      } else {
        spans.push_back(span);
      }
    }
    return {};
  };
}

}  // namespace qm::detect
