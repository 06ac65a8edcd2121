#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/doc_info.h"
#include "pdf/rect.h"
#include "produce/job.h"
#include "util/json.h"
#include "util/result.h"
#include "wire/contract.h"

// A review in progress: the documents of a production with every mark the
// user kept, switched on or off, and the settings the review was left with,
// so that hours of work survive closing the window.
//
// The REVIEW object below is the `review` argument of save_review, the
// `review` member of load_review's answer, and the `review` member of a
// review file (see review_file.h for the file around it). Members are read
// by name; unknown members are ignored and not written back; a missing
// member, a duplicate, a wrong type or a value out of range refuses the
// whole review.
//
// REVIEW
//   "documents": [DOCUMENT, ...]   in production (and numbering) order, no
//                                  path twice
//   "current":   {"document": unsigned 32-bit, "page": unsigned 16-bit}
//                                  the document shown and the page in view;
//                                  both 0 when there are no documents
//   "redact":    {"kinds": [KIND, ...], "terms": string}
//                                  the kinds switched on for the next scan
//                                  (each once) and the search-terms text,
//                                  one term per line, as typed
//   "bates":     {"enabled": bool, "prefix": string, "start": unsigned
//                 64-bit, "digits": 1..12, "suffix": string, "position":
//                 "tl"|"tc"|"tr"|"bl"|"bc"|"br", "size": 6..24, "margin":
//                 4..72, "legend": string}
//                                  the numbering as a production stamps it
//   "output":    {"name_by_bates": bool, "dpi": unsigned 16-bit,
//                 "load_files": bool (optional, false when absent)}
//
// DOCUMENT
//   "path":       string           absolute (see review_paths.h for how a
//                                  file stores it)
//   "sha256":     64 lower-case hexadecimal digits: the fingerprint doc_info
//                                  answered when the document was opened
//   "bytes":      unsigned 64-bit  }
//   "pages":      [{"w": number, "h": number}, ...]  } as doc_info answered;
//   "scanned":    bool             } page sizes positive, in points
//   "scanned_at": unsigned 64-bit, optional: milliseconds since 1970 of the
//                                  last scan; absent before the first
//   "marks":      [MARK, ...]
//   "withhold":   {"code": string, "description": string}, optional: the
//                                  document is produced as a slip sheet
//   "withheld_pages": [{"page": unsigned 16-bit below the page count,
//                 "code": string, "description": string}, ...], optional:
//                                  pages withheld in full, each once
//   "family":     string, optional: documents sharing it are an e-mail and
//                                  its attachments, standing together
//   "log":        {"date", "author", "recipients", "type", "description":
//                 strings, each optional}, optional: what the privilege log
//                                  says of the document where filled in
//
// Reviews saved before withholding existed have none of these and load as
// documents produced whole, on their own. Reason codes are not checked
// here: a code the user has since removed still loads, and the production
// refuses it naming the document.
//
// MARK
//   "page":   unsigned 16-bit, below the document's page count
//   "rects":  [{"x": number, "y": number, "w": number, "h": number}, ...]
//             at least one, in normalised page coordinates
//   "label":  string               the reason printed on the redaction
//   "source": "manual" | "word" | "auto"   a drawn box, a clicked word, or a
//                                  scan hit (a detected kind or a search term)
//   "on":     bool                 burned into the production when true
//   "text":   string               "word" and "auto" only: the covered text
//   "kind":   KIND or "term"       "auto" only: what found it
//   "conf":   number 0..1          "auto" only: the detection confidence
//   "reviewed": true               "auto" only, optional: the user has
//                                  switched it on or off themselves
//   "court":  {"rects": [RECT, ...], "kept": string, "shown": string},
//             optional, "auto" only: the boxes that leave readable what
//             court filings allow, that text, and the value as it then reads
//   "whole_rects": [RECT, ...]     optional, with "court": the whole value's boxes
//   "kept":   string, optional     the text the mark's boxes leave readable
//   "initials": string, optional   "auto" names only
//   "edited": bool, optional       the reviewer changed the mark by hand
//   "read_as": string, optional    "auto" only: the number as read, when
//                                  letters on the page were read as digits
//
// KIND is one of the detection kinds the settings command lists. No path,
// label, search-terms text or numbering text may hold a NUL character.
namespace qm::review {

enum class MarkSource { Box, Word, Detected };

struct Mark {
  std::uint16_t page = 0;
  std::vector<pdf::Rect> rects;
  std::string label;
  MarkSource source = MarkSource::Box;
  bool on = true;
  std::string text{};     // Word and Detected
  std::string kind{};     // Detected
  float conf = 0;         // Detected
  bool reviewed = false;  // Detected
  // Detected only: a court filing's form of the mark, and the whole one.
  struct CourtForm {
    std::vector<pdf::Rect> rects;
    std::string kept;
    std::string shown;
  };
  std::optional<CourtForm> court{};
  std::vector<pdf::Rect> whole_rects{};
  std::string kept{};
  std::string initials{};
  bool edited = false;
  // Detected: the number as read, when the page misprints its digits.
  std::string read_as{};
};

struct Document {
  std::string path;
  std::string sha256;
  std::uint64_t bytes = 0;
  std::vector<pdf::PageSize> pages;
  bool scanned = false;
  std::optional<std::uint64_t> scanned_at;
  std::vector<Mark> marks;
  std::optional<produce::Withholding> withhold{};
  std::vector<produce::WithheldPage> withheld_pages{};
  std::string family{};
  produce::LogDetails log{};
};

struct Position {
  std::uint32_t document = 0;
  std::uint16_t page = 0;
};

struct RedactSettings {
  std::vector<std::string> kinds;
  std::string terms;
  bool court_rules = false;
};

struct OutputSettings {
  bool name_by_bates = true;
  std::uint16_t dpi = 200;
  bool load_files = false;
};

struct Review {
  std::vector<Document> documents;
  Position current;
  RedactSettings redact;
  produce::Bates bates;
  OutputSettings output;
};

// The kind of a mark made for a search term rather than by a detector.
inline constexpr std::string_view kSearchTermKind = wire::kSearchTermKind;

// Reads a REVIEW strictly (see above). The error names the record and the
// member, e.g. "document 2, mark 5 `page`: expected below 3, found 7".
Result<Review> review_from_json(const Json& value);

// The REVIEW object, members in the order above.
Json to_json(const Review& review);

// No document path occurs twice; also checked by review_from_json. The
// error reads "document 2 `path`: \"/m/a.pdf\" is listed twice".
Result<void> check_distinct_paths(const Review& review);

// Marks switched on across all documents: the redactions a production of
// the review would burn in.
std::size_t redaction_count(const Review& review);

// Pages across all documents.
std::size_t page_count(const Review& review);

}  // namespace qm::review
