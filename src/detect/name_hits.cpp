/*
 * Turns the names found on single pages into hits for the whole document. read_page reports sure
 * names at once, adds their words to sure_ and queues the rest in waiting_. finish then tests the
 * queue against sure_, so a full name on a late page can settle a bare surname from an early one.
 * Call it after the pages are read, since it sees only the words gathered so far.
 */
#include "detect/name_hits.h"

#include <algorithm>

namespace qm::detect {

bool made_sure(const std::vector<std::string>& words, float own,
               const std::set<std::string>& sure) {
  // A bare word must be a sure name's word; a name with evidence of its
  // own needs one of its words to be: "Martin Oduya" after "Mr. Oduya".
  auto is_sure = [&](const std::string& word) { return sure.contains(word); };
  // all_of is true for an empty list, so without this a name with no words and no evidence would
  // count as sure.
  if (words.empty()) return false;
  if (own > 0) return std::any_of(words.begin(), words.end(), is_sure);
  return std::all_of(words.begin(), words.end(), is_sure);
}

std::optional<float> settled_confidence(const std::vector<std::string>& words, float own,
                                        const std::set<std::string>& sure) {
  if (made_sure(words, own, sure)) return std::max(own, names::kEchoedName);
  if (own >= names::kLeastName) return own;
  return std::nullopt;
}

void DocumentNames::read_page(const pdf::PageText& text, std::uint16_t page,
                              std::vector<Hit>& hits) {
  names::PageNames found = names::find_person_names(text.text, known_);
  auto hit = [&](std::size_t start, std::size_t end, float confidence) {
    return Hit{page, std::string(names::kNameKind), text.text.substr(start, end - start),
               span_rects(text, start, end), confidence};
  };
  // Finds and bare words wait in text order, so that settled names come
  // in their page's reading order.
  std::size_t next_echo = 0;
  auto wait_for_words_before = [&](std::size_t offset) {
    for (; next_echo < found.echoes.size() && found.echoes[next_echo].start < offset; ++next_echo) {
      names::NameEcho& echo = found.echoes[next_echo];
      Hit word = hit(echo.start, echo.end, 0);
      if (!word.rects.empty()) waiting_.push_back({std::move(word), {std::move(echo.folded)}});
    }
  };
  for (names::NameFind& find : found.finds) {
    wait_for_words_before(find.start);
    Hit name = hit(find.start, find.end, find.confidence);
    // A name with no rectangles on the page is dropped before its words can reach sure_.
    if (name.rects.empty()) continue;
    if (find.confidence >= names::kSureName) {
      sure_.insert(find.spreading.begin(), find.spreading.end());
      hits.push_back(std::move(name));
    } else {
      waiting_.push_back({std::move(name), std::move(find.words)});
    }
  }
  // The + 1 lets through each echo still left, even one starting at the very end of the text.
  wait_for_words_before(text.text.size() + 1);
}

std::vector<Hit> DocumentNames::finish(WaitingNames rest) {
  std::vector<Hit> settled;
  std::vector<NameEcho> still;
  for (NameEcho& echo : waiting_) {
    // Under Keep, a name with enough evidence of its own still waits, since a later sure word may
    // raise its confidence.
    if (made_sure(echo.words, echo.hit.confidence, sure_) || rest == WaitingNames::Settle) {
      if (auto confidence = settled_confidence(echo.words, echo.hit.confidence, sure_)) {
        echo.hit.confidence = *confidence;
        settled.push_back(std::move(echo.hit));
      }
    } else {
      still.push_back(std::move(echo));
    }
  }
  waiting_ = std::move(still);
  return settled;
}

}  // namespace qm::detect
