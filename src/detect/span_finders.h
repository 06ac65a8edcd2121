#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "detect/regex.h"
#include "util/result.h"

namespace qm::detect {

// Detector expressions write digits as [0-9], not \d: with Unicode classes
// on, an expression that starts with \d cannot skip ahead to where its
// first character could be, which made scans of long documents several
// times slower. Every check counts ASCII digits only anyway.

// Appends the spans of one kind of personal data found in the text, in
// text order and never overlapping.
using Finder = std::function<Result<void>(std::string_view text, MatchScratch& scratch,
                                          std::vector<Span>& spans)>;

// Whether a candidate span of the text is really what it looks like; it
// sees the whole text, so it can read what stands around the span.
using SpanCheck = bool (*)(std::string_view text, Span span);

// Calls `on_match` for every non-empty match of the expression, in text
// order; the next search starts where a match ended.
Result<void> for_each_match(const Regex& expression, std::string_view text, MatchScratch& scratch,
                            const std::function<void(const Match&)>& on_match);

// The matches of a fixed expression, each as its first capturing group that
// took part (the value after a label) or else the whole match, kept when
// the check passes.
Finder pattern_finder(std::string_view pattern, SpanCheck check = nullptr);

// The spans of all the finders, with spans that overlap joined into one, so
// that a form two finders see differently is covered whole.
Finder joined_finders(std::vector<Finder> finders);

// Whether the text before `at` ends with one of the labels (lower case,
// compared without case, starting a word), followed only by what labels
// are written with: spaces, ":", "#", ".", "no" or "number". Reading back
// from a number is much cheaper than searching the whole text for labels.
bool label_before(std::string_view text, std::size_t at, std::span<const std::string_view> labels);

// The text of a span.
inline std::string_view span_text(std::string_view text, Span span) {
  return text.substr(span.start, span.end - span.start);
}

}  // namespace qm::detect
