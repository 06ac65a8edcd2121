#include "detect/name_hits.h"

#include <algorithm>

namespace qm::detect {

void DocumentNames::read_page(const pdf::PageText& text, std::uint16_t page,
                              std::vector<Hit>& hits) {
  names::PageNames found = names::find_person_names(text.text, known_);
  for (names::NameFind& find : found.finds) {
    auto rects = span_rects(text, find.start, find.end);
    if (rects.empty()) continue;
    if (find.confidence >= names::kSureName) {
      sure_.insert(find.words.begin(), find.words.end());
    } else {
      unsure_.push_back({hits.size(), std::move(find.words)});
    }
    hits.push_back({page, std::string(names::kNameKind),
                    text.text.substr(find.start, find.end - find.start), std::move(rects),
                    find.confidence});
  }
  for (const names::NameEcho& echo : found.echoes) {
    auto rects = span_rects(text, echo.start, echo.end);
    if (rects.empty()) continue;
    echoes_.push_back(
        {{page, std::string(names::kNameKind), text.text.substr(echo.start, echo.end - echo.start),
          std::move(rects), names::kEchoedName},
         echo.folded});
  }
}

std::vector<Hit> DocumentNames::finish(std::vector<Hit>& hits) {
  for (const UnsureHit& unsure : unsure_) {
    bool all_sure = !unsure.words.empty() &&
                    std::all_of(unsure.words.begin(), unsure.words.end(),
                                [&](const std::string& word) { return sure_.contains(word); });
    if (all_sure) hits[unsure.index].confidence = names::kEchoedName;
  }
  unsure_.clear();
  std::vector<Hit> echoed;
  std::vector<NameEcho> waiting;
  for (NameEcho& echo : echoes_) {
    if (sure_.contains(echo.word)) {
      echoed.push_back(std::move(echo.hit));
    } else {
      waiting.push_back(std::move(echo));
    }
  }
  echoes_ = std::move(waiting);
  return echoed;
}

std::vector<Hit> echoed_names(const std::vector<NameEcho>& echoes,
                              const std::set<std::string>& sure) {
  std::vector<Hit> echoed;
  for (const NameEcho& echo : echoes) {
    if (sure.contains(echo.word)) echoed.push_back(echo.hit);
  }
  return echoed;
}

}  // namespace qm::detect
