#include "detect/scan.h"

#include <algorithm>
#include <cmath>

#include "detect/detectors.h"
#include "detect/search_terms.h"
#include "pdf/document.h"

namespace qm::detect {
namespace {

bool same_line(const pdf::Rect& a, const pdf::Rect& b) {
  float distance = std::fabs((a.y + a.h / 2) - (b.y + b.h / 2));
  return distance < std::max(a.h, b.h) / 2;
}

std::vector<const Detector*> select_detectors(const std::vector<std::string>& kinds) {
  std::vector<const Detector*> selected;
  for (const Detector& detector : detector_table()) {
    if (std::find(kinds.begin(), kinds.end(), detector.name) != kinds.end()) {
      selected.push_back(&detector);
    }
  }
  return selected;
}

// Every non-empty match of the expression, in text order, never overlapping.
template <typename OnMatch>
Result<void> for_each_match(const Regex& expression, const std::string& text, MatchScratch& scratch,
                            OnMatch&& on_match) {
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

}  // namespace

Json to_json(const Hit& hit) {
  Json rects = Json::array();
  for (const pdf::Rect& rect : hit.rects) rects.push_back(pdf::to_json(rect));
  Json out = Json::object();
  out["page"] = hit.page;
  out["kind"] = hit.kind;
  out["text"] = hit.text;
  out["rects"] = std::move(rects);
  out["conf"] = hit.confidence;
  return out;
}

std::vector<pdf::Rect> span_rects(const pdf::PageText& text, std::size_t start, std::size_t end) {
  std::vector<pdf::Rect> rects;
  for (const pdf::TextChar& c : pdf::chars_in(text, start, end)) {
    if (!c.has_box) continue;
    if (!rects.empty() && same_line(rects.back(), c.box)) {
      rects.back() = pdf::unite(rects.back(), c.box);
    } else {
      rects.push_back(c.box);
    }
  }
  return rects;
}

Result<std::vector<Hit>> scan(const std::string& path, const std::vector<std::string>& kinds,
                              const std::vector<std::string>& terms) {
  auto prepared_terms = prepare_terms(terms);
  if (!prepared_terms) return fail(prepared_terms.error());
  auto detectors = select_detectors(kinds);

  auto document = pdf::Document::open(path);
  if (!document) return fail(document.error());

  MatchScratch scratch;
  std::vector<Hit> hits;
  for (int index = 0; index <= 0xFFFF; ++index) {
    auto page = document->try_load_page(index);
    if (!page) break;
    auto text = pdf::page_text(*page);
    if (!text) return fail(text.error());
    auto page_number = static_cast<std::uint16_t>(index);

    for (const Detector* detector : detectors) {
      auto searched =
          for_each_match(detector->expression, text->text, scratch, [&](const Match& match) {
            Span span = match.group1.value_or(match.whole);
            std::string_view found(text->text.data() + span.start, span.end - span.start);
            if (detector->check != nullptr && !detector->check(found)) return;
            auto rects = span_rects(*text, span.start, span.end);
            if (rects.empty()) return;
            hits.push_back({page_number, std::string(detector->name), std::string(found),
                            std::move(rects), detector->confidence});
          });
      if (!searched) return fail(searched.error());
    }
    for (const SearchTerm& term : *prepared_terms) {
      auto searched = for_each_match(term.expression, text->text, scratch, [&](const Match& match) {
        auto rects = span_rects(*text, match.whole.start, match.whole.end);
        if (rects.empty()) return;
        hits.push_back({page_number, "term",
                        text->text.substr(match.whole.start, match.whole.end - match.whole.start),
                        std::move(rects), 1.0f});
      });
      if (!searched) {
        return fail("Search pattern \"" + term.text +
                    "\" could not be searched: " + searched.error());
      }
    }
  }
  return hits;
}

}  // namespace qm::detect
