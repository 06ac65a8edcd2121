#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ocr/page_reading.h"
#include "pdf/page_text.h"
#include "util/result.h"

namespace qm::detect {

struct Hit {
  std::uint16_t page = 0;
  std::string kind;  // a detector's name, or "term"
  std::string text;
  std::vector<pdf::Rect> rects;  // one per line the match runs over; never empty
  float confidence = 1.0f;
  // With court rules: what stays readable, the text as the filing shows it
  // ("•••-••-6789"), and the boxes of the whole value, for a reviewer who
  // turns the rules off again; empty when the hit is boxed whole.
  std::string kept{};
  std::string shown{};
  std::vector<pdf::Rect> whole_rects{};
  // With court rules, a name's initials ("J.D.").
  std::string initials{};
  // The number as it was read, when letters or dashes in the text were
  // read as digits and hyphens; empty when found as it stands.
  std::string read_as{};
};

// The hits as a JSON array of {page, kind, text, rects, conf}, with
// kept, shown, whole_rects, initials and read_as when a hit has them.

std::string hits_json_text(const std::vector<Hit>& hits);

// The rectangles of the characters starting in [start, end): a character on
// the same line as the last rectangle widens it, any other starts a new one.
std::vector<pdf::Rect> span_rects(const pdf::PageText& text, std::size_t start, std::size_t end);

struct ScanRequest {
  std::string path;
  std::vector<std::string> kinds;  // detector names, "name", "covered" and "hidden"
  std::vector<std::string> terms;
  // Full names of people found in the other documents of the set: where
  // they stand capitalised in this one, they are names here too.
  std::vector<std::string> names;
  // Whether pages without a text layer are read by the recogniser, and
  // with which language's model.
  bool ocr = true;
  std::string language{ocr::kDefaultLanguage};
  // The pages [first, end) counted from 0, or all when empty; an end past
  // the last page stops at it.
  std::optional<std::pair<int, int>> pages;
  // Whether hits are boxed as court filings allow: the last four digits of
  // numbers, the year of a birth date, the city and state of an address
  // left readable, and names given their initials.
  bool court_rules = false;
};

// Finds the selected kinds of personal data and the search terms on the
// requested pages of the document: by page, then detectors in table order,
// then names, then covered text, then hidden text, then terms in their order, each in text
// order; names settled once the whole range was read (a bare surname, an
// unsure name) come last on their page. Pages without characters are read
// by the recogniser when the request allows it, and `on_page_read` is told
// after each.
Result<std::vector<Hit>> scan(const ScanRequest& request, const ocr::OnPageRead& on_page_read = {});

// The hits on the requested pages, and whether the walk stopped before the
// end of the range at a page that cannot be loaded: a walk over the whole
// document stops there too, so nothing after it counts.
// A name that is not sure on its own evidence (its confidence in the
// hit), or a capitalised word (confidence 0), that becomes a sure name
// when all its words belong to sure names elsewhere in the document.
struct NameEcho {
  Hit hit;
  std::vector<std::string> words;  // folded, as the name detector compares words
};
// A range also gives the words of the sure names it found and the names
// still waiting, so that names found in one range of a document split
// across engines reach the words of the others.
struct ScanOutcome {
  std::vector<Hit> hits;
  bool stopped_early = false;
  std::set<std::string> name_words;
  std::vector<NameEcho> name_echoes;
};
Result<ScanOutcome> scan_range(const ScanRequest& request,
                               const ocr::OnPageRead& on_page_read = {});

// The whole document, with scanned pages read in English.
Result<std::vector<Hit>> scan(const std::string& path, const std::vector<std::string>& kinds,
                              const std::vector<std::string>& terms);

}  // namespace qm::detect
