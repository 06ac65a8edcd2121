/*
 * Builds the finders that detectors are made of: a pattern is compiled once, run over a text, and
 * each match is narrowed, checked and appended as a span. Joined finders run others into a list of
 * their own and merge it before appending. A check may read back from a candidate to the label in
 * front of it.
 */
#include "detect/span_finders.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace qm::detect {

Result<void> for_each_match(const Regex& expression, std::string_view text, MatchScratch& scratch,
                            const std::function<void(const Match&)>& on_match) {
  std::size_t from = 0;
  // The end of the text is itself a place to search, since an expression may match empty there;
  // stepping past it then ends the loop.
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

// For "SSN No.: 123" the text before the number is lowered and trimmed to "ssn no", loses "no" and
// the space, and ends with the label "ssn".
bool label_before(std::string_view text, std::size_t at, std::span<const std::string_view> labels) {
  constexpr std::size_t kLongestLabel = 48;
  std::size_t from = at > kLongestLabel ? at - kLongestLabel : 0;
  std::string before(text.substr(from, at - from));
  for (char& c : before) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  auto trim = [&] {
    while (!before.empty() &&
           std::string_view(" \t\r\n:#.").find(before.back()) != std::string_view::npos) {
      before.pop_back();
    }
  };
  trim();
  for (std::string_view filler : {"number", "no", "num"}) {
    if (before.ends_with(filler)) {
      before.resize(before.size() - filler.size());
      trim();
      break;
    }
  }
  for (std::string_view label : labels) {
    if (!before.ends_with(label)) continue;
    std::size_t start = before.size() - label.size();
    // A letter or digit in front means the label is only the tail of a longer word: "tin" does not
    // count in "martin".
    char previous = start > 0 ? before[start - 1] : ' ';
    if (!((previous >= 'a' && previous <= 'z') || (previous >= '0' && previous <= '9')))
      return true;
  }
  return false;
}

Finder pattern_finder(std::string_view pattern, SpanCheck check) {
  auto compiled = Regex::compile(pattern, CaseMode::Sensitive);
  // Fixed expressions: failing to compile one is a fault in this program.
  if (!compiled) throw std::logic_error(compiled.error());
  // Copies of the finder share this one compiled expression, which lives as long as the last of
  // them.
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
    // Collecting apart from the caller's list leaves that list untouched when a finder fails.
    std::vector<Span> found;
    for (const Finder& finder : finders) {
      auto searched = finder(text, scratch, found);
      if (!searched) return searched;
    }
    std::sort(found.begin(), found.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::size_t first = spans.size();
    for (const Span& span : found) {
      // Spans 0 to 5 and 3 to 9 become 0 to 9, while one starting at 9 stays separate. Spans the
      // caller already had, before `first`, are never widened.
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
