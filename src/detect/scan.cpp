#include "detect/scan.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <thread>

#include "detect/covered_text.h"
#include "detect/detectors.h"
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
    out.begin_array();
    for (const pdf::Rect& rect : hit.rects) {
      out.begin_object();
      for (auto [name, number] :
           {std::pair{"x", rect.x}, {"y", rect.y}, {"w", rect.w}, {"h", rect.h}}) {
        out.key(name);
        out.value(number);
      }
      out.end_object();
    }
    out.end_array();
    out.key("conf");
    out.value(hit.confidence);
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

enum class PersonNames { Skip, Find };

struct ScanPlan {
  std::vector<const Detector*> detectors;
  PersonNames names = PersonNames::Skip;
  CoveredText covered = CoveredText::Skip;
  std::vector<SearchTerm> terms;
};

CoveredText covered_text_wanted(const std::vector<std::string>& kinds) {
  bool wanted = std::find(kinds.begin(), kinds.end(), kCoveredKind) != kinds.end();
  return wanted ? CoveredText::Find : CoveredText::Skip;
}

PersonNames person_names_wanted(const std::vector<std::string>& kinds) {
  bool wanted = std::find(kinds.begin(), kinds.end(), names::kNameKind) != kinds.end();
  return wanted ? PersonNames::Find : PersonNames::Skip;
}

struct ExtractedPage {
  std::uint16_t number;
  pdf::PageText text;
  std::vector<Hit> covered;  // found while the page was loaded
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
                              const DigitReading& reading, MatchScratch& scratch,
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
    found.push_back(
        {span,
         {page_number, std::string(detector.name), std::string(as_written), std::move(rects),
          misread_confidence(detector.confidence), std::string(as_read)}});
  }
  return {};
}

// Appends the hits of one page, in the order the scan reports them:
// detectors in table order, names, covered text, then the terms.
Result<void> match_page(const ScanPlan& plan, ExtractedPage& page, MatchScratch& scratch,
                        DocumentNames& document_names, std::vector<Hit>& hits) {
  const pdf::PageText& text = page.text;
  std::uint16_t page_number = page.number;
  std::optional<DigitReading> reading;
  std::vector<Span> spans;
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
    }
    if (detector->misread == MisreadDigits::Read) {
      if (!reading) reading = DigitReading::of(text.text);
      auto misread = add_misread_hits(*detector, text, *reading, scratch, page_number, found);
      if (!misread) return fail(misread.error());
      // Each kind's hits stay in text order.
      std::stable_sort(found.begin(), found.end(), [](const PlacedHit& a, const PlacedHit& b) {
        return a.span.start < b.span.start;
      });
    }
    for (PlacedHit& placed : found) hits.push_back(std::move(placed.hit));
  }
  if (plan.names == PersonNames::Find) document_names.read_page(text, page_number, hits);
  std::move(page.covered.begin(), page.covered.end(), std::back_inserter(hits));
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
  ScanPlan plan{select_detectors(request.kinds), person_names_wanted(request.kinds),
                covered_text_wanted(request.kinds), std::move(*prepared_terms)};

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
    if (!matcher.hand_over({number, std::move(reading->text), std::move(covered)})) break;
  }
  // Pages before a failed extraction were all matched first, so a matching
  // failure among them is the one a page-by-page walk would have met.
  // A range's waiting names go back with it, for the words of other ranges.
  auto hits = matcher.finish(request.pages ? WaitingNames::Keep : WaitingNames::Settle);
  if (!hits) return fail(hits.error());
  if (!extraction_failure.empty()) return fail(extraction_failure);
  return ScanOutcome{std::move(*hits), stopped_early, matcher.document_names().sure_words(),
                     matcher.document_names().take_waiting()};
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
