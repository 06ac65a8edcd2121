#include "detect/scan.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <thread>
#include <utility>

#include "detect/court_boxes.h"
#include "detect/court_rules.h"
#include "detect/covered_text.h"
#include "detect/detectors.h"
#include "detect/hidden_hits.h"
#include "detect/misread_digits.h"
#include "detect/name_hits.h"
#include "detect/search_terms.h"
#include "pdf/document.h"
#include "pdf/printed_page.h"
#include "util/handoff_queue.h"
#include "util/json_writer.h"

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

void write_rects(JsonWriter& out, const std::vector<pdf::Rect>& rects) {
  out.begin_array();
  for (const pdf::Rect& rect : rects) {
    out.begin_object();
    for (auto [name, number] :
         {std::pair{"x", rect.x}, {"y", rect.y}, {"w", rect.w}, {"h", rect.h}}) {
      out.key(name);
      out.value(number);
    }
    out.end_object();
  }
  out.end_array();
}

}  // namespace

std::string hits_json_text(const std::vector<Hit>& hits) {
  JsonWriter out;
  out.begin_array();
  for (const Hit& hit : hits) {
    out.begin_object();
    out.key("page");
    out.value(std::int64_t{hit.page});
    out.key("kind");
    out.value(hit.kind);
    out.key("text");
    out.value(hit.text);
    out.key("rects");
    write_rects(out, hit.rects);
    out.key("conf");
    out.value(hit.confidence);
    if (!hit.kept.empty()) {
      out.key("kept");
      out.value(hit.kept);
      out.key("shown");
      out.value(hit.shown);
      out.key("whole_rects");
      write_rects(out, hit.whole_rects);
    }
    if (!hit.initials.empty()) {
      out.key("initials");
      out.value(hit.initials);
    }
    if (!hit.read_as.empty()) {
      out.key("read_as");
      out.value(hit.read_as);
    }
    out.end_object();
  }
  out.end_array();
  return out.take();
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

namespace {

enum class CoveredText { Skip, Find };

enum class CourtRules { Off, On };

void keep_what_rules_allow(const pdf::PageText& text, Span span, Hit& hit,
                           std::string_view rule_kind) {
  box_all_but_kept(text, span, hit, kept_part(rule_kind, hit.text));
}

constexpr std::string_view kBirthKind = "dob";
constexpr std::string_view kDateKind = "date";

// A date that is also a date of birth keeps its year as the birth date
// does: its whole box would hide the year the other leaves readable.
std::string_view rule_kind(std::string_view kind, Span span, const std::vector<Span>& births) {
  if (kind != kDateKind) return kind;
  for (const Span& birth : births) {
    if (birth.start == span.start && birth.end == span.end) return kBirthKind;
  }
  return kind;
}

void give_initials(Hit& hit) {
  if (hit.kind == names::kNameKind) hit.initials = initials(hit.text);
}

enum class HiddenText { Skip, Find };

enum class PersonNames { Skip, Find };

struct ScanPlan {
  std::vector<const Detector*> detectors;
  PersonNames names = PersonNames::Skip;
  CoveredText covered = CoveredText::Skip;
  HiddenText hidden = HiddenText::Skip;
  std::vector<SearchTerm> terms;
  CourtRules court = CourtRules::Off;
};

CoveredText covered_text_wanted(const std::vector<std::string>& kinds) {
  bool wanted = std::find(kinds.begin(), kinds.end(), kCoveredKind) != kinds.end();
  return wanted ? CoveredText::Find : CoveredText::Skip;
}

HiddenText hidden_text_wanted(const std::vector<std::string>& kinds) {
  bool wanted = std::find(kinds.begin(), kinds.end(), kHiddenKind) != kinds.end();
  return wanted ? HiddenText::Find : HiddenText::Skip;
}

PersonNames person_names_wanted(const std::vector<std::string>& kinds) {
  bool wanted = std::find(kinds.begin(), kinds.end(), names::kNameKind) != kinds.end();
  return wanted ? PersonNames::Find : PersonNames::Skip;
}

struct ExtractedPage {
  std::uint16_t number;
  pdf::PageText text;
  std::vector<Hit> covered;  // found while the page was loaded
  std::vector<Hit> hidden;   // likewise
};

// Rounded to hundredths, as confidences are written.
float misread_confidence(float confidence) {
  return std::round(confidence * kMisreadConfidenceFactor * 100.0f) / 100.0f;
}

// A hit and where its text stands in the page text.
struct PlacedHit {
  Span span;
  Hit hit;
};

// The numbers of a kind that only the page text as read holds: spans that
// read letters or dashes as digits and hyphens and hold few enough letters
// to be a misread number. Such a span takes the place of the hits of the
// text as it stands that it contains (the part of an account number before
// an em dash), and gives way to any other it overlaps. Boxes cover the
// characters as the page has them.
Result<void> add_misread_hits(const Detector& detector, const pdf::PageText& text,
                              const DigitReading& reading, CourtRules court, MatchScratch& scratch,
                              std::uint16_t page_number, std::vector<PlacedHit>& found) {
  if (!reading.changed()) return {};
  std::vector<Span> read_spans;
  auto searched = detector.find(reading.text(), scratch, read_spans);
  if (!searched) return fail(searched.error());
  for (const Span& read : read_spans) {
    Span span = reading.in_page_text(read);
    std::string_view as_read = span_text(reading.text(), read);
    std::string_view as_written = span_text(text.text, span);
    if (as_read == as_written) continue;
    auto digits = static_cast<std::size_t>(
        std::count_if(as_read.begin(), as_read.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (reading.letters_read_as_digits(read) * kDigitsPerMisreadLetter > digits) continue;
    auto overlaps = [&](const PlacedHit& other) {
      return other.span.start < span.end && span.start < other.span.end;
    };
    // Misread hits found earlier stay: read spans never overlap each other.
    bool blocked = std::any_of(found.begin(), found.end(), [&](const PlacedHit& other) {
      bool inside = span.start <= other.span.start && other.span.end <= span.end;
      return overlaps(other) && (!inside || !other.hit.read_as.empty());
    });
    if (blocked) continue;
    auto rects = span_rects(text, span.start, span.end);
    if (rects.empty()) continue;
    std::erase_if(found, overlaps);
    Hit hit{page_number, std::string(detector.name), std::string(as_written), std::move(rects),
            misread_confidence(detector.confidence)};
    hit.read_as = std::string(as_read);
    if (court == CourtRules::On) {
      // The rules read the number as read; its boxes cover the characters
      // the page prints for it.
      auto part = kept_part(detector.name, as_read);
      if (part) {
        for (Span& hidden : part->hidden) {
          Span printed = reading.in_page_text({read.start + hidden.start, read.start + hidden.end});
          hidden = {printed.start - span.start, printed.end - span.start};
        }
      }
      box_all_but_kept(text, span, hit, std::move(part));
    }
    found.push_back({span, std::move(hit)});
  }
  return {};
}

// Appends the hits of one page, in the order the scan reports them:
// detectors in table order, names, covered text, hidden text, then the terms.
Result<void> match_page(const ScanPlan& plan, ExtractedPage& page, MatchScratch& scratch,
                        DocumentNames& document_names, std::vector<Hit>& hits) {
  const pdf::PageText& text = page.text;
  std::uint16_t page_number = page.number;
  std::optional<DigitReading> reading;
  std::vector<Span> spans;
  std::vector<Span> births;  // the spans of dates of birth, which dates may find again
  for (const Detector* detector : plan.detectors) {
    spans.clear();
    auto searched = detector->find(text.text, scratch, spans);
    if (!searched) return fail(searched.error());
    std::vector<PlacedHit> found;
    for (const Span& span : spans) {
      auto rects = span_rects(text, span.start, span.end);
      if (rects.empty()) continue;
      found.push_back(
          {span,
           {page_number, std::string(detector->name), std::string(span_text(text.text, span)),
            std::move(rects), detector->confidence}});
      if (plan.court == CourtRules::On) {
        keep_what_rules_allow(text, span, found.back().hit,
                              rule_kind(detector->name, span, births));
      }
      if (detector->name == kBirthKind) births.push_back(span);
    }
    if (detector->misread == MisreadDigits::Read) {
      if (!reading) reading = DigitReading::of(text.text);
      auto misread =
          add_misread_hits(*detector, text, *reading, plan.court, scratch, page_number, found);
      if (!misread) return fail(misread.error());
      // Each kind's hits stay in text order.
      std::stable_sort(found.begin(), found.end(), [](const PlacedHit& a, const PlacedHit& b) {
        return a.span.start < b.span.start;
      });
    }
    for (PlacedHit& placed : found) hits.push_back(std::move(placed.hit));
  }
  std::size_t first_name = hits.size();
  if (plan.names == PersonNames::Find) document_names.read_page(text, page_number, hits);
  if (plan.court == CourtRules::On) {
    for (std::size_t i = first_name; i < hits.size(); ++i) give_initials(hits[i]);
  }
  std::move(page.covered.begin(), page.covered.end(), std::back_inserter(hits));
  std::move(page.hidden.begin(), page.hidden.end(), std::back_inserter(hits));
  for (const SearchTerm& term : plan.terms) {
    auto searched = for_each_match(term.expression, text.text, scratch, [&](const Match& match) {
      auto rects = span_rects(text, match.whole.start, match.whole.end);
      if (rects.empty()) return;
      hits.push_back({page_number, "term",
                      text.text.substr(match.whole.start, match.whole.end - match.whole.start),
                      std::move(rects), 1.0f});
    });
    if (!searched) {
      return fail("Search pattern \"" + term.text +
                  "\" could not be searched: " + searched.error());
    }
  }
  return {};
}

// Matches pages as the extracting thread hands them over, so expression
// matching overlaps the engine's text extraction instead of following it.
class PageMatcher {
 public:
  PageMatcher(const ScanPlan& plan, names::KnownNames known_names)
      : plan_(plan), names_(std::move(known_names)), thread_([this] { run(); }) {}
  ~PageMatcher() { stop(); }
  PageMatcher(const PageMatcher&) = delete;
  PageMatcher& operator=(const PageMatcher&) = delete;

  // False once matching has failed and more pages would be wasted work.
  bool hand_over(ExtractedPage page) { return queue_.push(std::move(page)); }

  // Waits for every handed-over page, then gives the hits or the first
  // failure. Names that waited for other pages join their pages' hits.
  Result<std::vector<Hit>> finish(WaitingNames rest) {
    stop();
    if (thrown_) std::rethrow_exception(thrown_);
    if (!failure_.empty()) return fail(failure_);
    std::vector<Hit> echoed = names_.finish(rest);
    if (plan_.court == CourtRules::On) {
      for (Hit& hit : echoed) give_initials(hit);
    }
    if (!echoed.empty()) {
      std::move(echoed.begin(), echoed.end(), std::back_inserter(hits_));
      std::stable_sort(hits_.begin(), hits_.end(),
                       [](const Hit& a, const Hit& b) { return a.page < b.page; });
    }
    return std::move(hits_);
  }

  DocumentNames& document_names() { return names_; }

 private:
  void stop() {
    queue_.close();
    if (thread_.joinable()) thread_.join();
  }

  void run() {
    try {
      // While the first page is still being read.
      for (const Detector* detector : plan_.detectors) {
        if (detector->prepare != nullptr) detector->prepare();
      }
      MatchScratch scratch;
      while (auto page = queue_.pop()) {
        auto matched = match_page(plan_, *page, scratch, names_, hits_);
        if (!matched) {
          failure_ = matched.error();
          queue_.close();
          return;
        }
      }
    } catch (...) {
      thrown_ = std::current_exception();
      queue_.close();
    }
  }

  const ScanPlan& plan_;
  DocumentNames names_;
  HandoffQueue<ExtractedPage> queue_{4};
  std::vector<Hit> hits_;
  std::string failure_;
  std::exception_ptr thrown_;
  std::thread thread_;
};

}  // namespace

namespace {

// The highest page a hit can name.
constexpr int kPageLimit = 0x10000;

Result<std::pair<int, int>> page_range(const ScanRequest& request, int page_count) {
  int end = std::min(page_count, kPageLimit);
  if (!request.pages) return std::pair{0, end};
  auto [first, last] = *request.pages;
  if (first < 0 || last < first) {
    return fail("The pages to scan must run forwards from page 0, not from " +
                std::to_string(first) + " to " + std::to_string(last) + ".");
  }
  return std::pair{std::min(first, end), std::min(last, end)};
}

// Tells the caller after each page the recogniser read. How many there are
// is counted when the first is met, so documents without scans cost
// nothing more.
class ReadingReport {
 public:
  ReadingReport(const ocr::DocumentReader& reader, const ocr::OnPageRead& on_page_read, int end)
      : reader_(reader), on_page_read_(on_page_read), end_(end) {}

  void page_read(int index) {
    if (!on_page_read_) return;
    if (read_ == 0) total_ = 1 + count_to_read(index + 1);
    ++read_;
    on_page_read_({read_, std::max(read_, total_), index});
  }

 private:
  int count_to_read(int from) const {
    int count = 0;
    for (int index = from; index < end_; ++index) {
      auto page = reader_.document().try_load_page(index);
      if (!page) break;
      auto needs = reader_.will_read(*page);
      if (needs && *needs) ++count;
    }
    return count;
  }

  const ocr::DocumentReader& reader_;
  const ocr::OnPageRead& on_page_read_;
  int end_;
  int read_ = 0;
  int total_ = 0;
};

}  // namespace

Result<std::vector<Hit>> scan(const ScanRequest& request, const ocr::OnPageRead& on_page_read) {
  auto outcome = scan_range(request, on_page_read);
  if (!outcome) return fail(outcome.error());
  return std::move(outcome->hits);
}

Result<ScanOutcome> scan_range(const ScanRequest& request, const ocr::OnPageRead& on_page_read) {
  auto prepared_terms = prepare_terms(request.terms);
  if (!prepared_terms) return fail(prepared_terms.error());
  ScanPlan plan{
      select_detectors(request.kinds),    person_names_wanted(request.kinds),
      covered_text_wanted(request.kinds), hidden_text_wanted(request.kinds),
      std::move(*prepared_terms),         request.court_rules ? CourtRules::On : CourtRules::Off};

  ocr::ReadingChoice choice{request.ocr ? ocr::ScannedPages::Read : ocr::ScannedPages::Skip,
                            request.language};
  auto reader = ocr::DocumentReader::open(request.path, choice);
  if (!reader) return fail(reader.error());
  auto range = page_range(request, reader->document().page_count());
  if (!range) return fail(range.error());
  auto [first, end] = *range;
  ReadingReport report(*reader, on_page_read, end);

  PageMatcher matcher(plan, names::known_names(request.names));
  std::string extraction_failure;
  bool stopped_early = false;
  for (int index = first; index < end; ++index) {
    auto page = reader->document().try_load_page(index);
    if (!page) {
      stopped_early = true;
      break;
    }
    auto reading = reader->page_text(*page, index);
    if (!reading) {
      extraction_failure = reading.error();
      break;
    }
    auto number = static_cast<std::uint16_t>(index);
    std::vector<Hit> covered;
    if (reading->source == ocr::TextSource::Recognizer) {
      report.page_read(index);
    } else if (plan.covered == CoveredText::Find) {
      // Covered text needs the page itself, so it is found here, where the
      // page is loaded: the page as printed, whose text this is. A reading
      // holds only what the page shows: nothing in it can lie under a box.
      covered = find_covered_text(pdf::shown(*page, reading->printed), reading->text, number);
    }
    std::vector<Hit> hidden;
    if (plan.hidden == HiddenText::Find && !reading->hidden.empty()) {
      hidden = hidden_text_hits(reading->whole, reading->hidden, number);
    }
    if (!matcher.hand_over(
            {number, std::move(reading->text), std::move(covered), std::move(hidden)})) {
      break;
    }
  }
  // Pages before a failed extraction were all matched first, so a matching
  // failure among them is the one a page-by-page walk would have met.
  // A range's waiting names go back with it, for the words of other ranges.
  auto hits = matcher.finish(request.pages ? WaitingNames::Keep : WaitingNames::Settle);
  if (!hits) return fail(hits.error());
  if (!extraction_failure.empty()) return fail(extraction_failure);
  std::vector<NameEcho> echoes = matcher.document_names().take_waiting();
  if (plan.court == CourtRules::On) {
    for (NameEcho& echo : echoes) give_initials(echo.hit);
  }
  return ScanOutcome{std::move(*hits), stopped_early, matcher.document_names().sure_words(),
                     std::move(echoes)};
}

Result<std::vector<Hit>> scan(const std::string& path, const std::vector<std::string>& kinds,
                              const std::vector<std::string>& terms) {
  ScanRequest request;
  request.path = path;
  request.kinds = kinds;
  request.terms = terms;
  return scan(request);
}

}  // namespace qm::detect
