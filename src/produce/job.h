#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/rect.h"
#include "produce/reasons.h"
#include "util/json.h"
#include "util/json_fields.h"
#include "util/result.h"

namespace qm::produce {

struct Redaction {
  std::uint16_t page = 0;  // zero-based
  std::vector<pdf::Rect> rects;
  std::string label;
  // What a court filing leaves readable beside the boxes ("6789"): the
  // boxes cover the rest of the value. Empty when the value goes whole.
  std::string kept{};
  // The kind of the value and the value itself, for the sealed reference
  // list; they never reach the production folder.
  std::string kind{};
  std::string text{};
};

// Why a document, or one of its pages, is not produced: a reason code and
// what the user wrote about it.
struct Withholding {
  std::string code;
  std::string description{};
};

struct WithheldPage {
  std::uint16_t page = 0;  // zero-based
  std::string code;
  std::string description{};
};

// What the privilege log says of a document where the user filled it in;
// empty members fall back to the document's own information.
struct LogDetails {
  std::string date{};
  std::string author{};
  std::string recipients{};
  std::string type{};
  std::string description{};
};

struct JobDoc {
  std::string path;
  std::vector<Redaction> redactions;
  // The fingerprint the file had when it was opened for review; a file
  // whose bytes no longer match it is not produced.
  std::optional<std::string> sha256{};
  // A withheld document is produced as one slip sheet in its place.
  std::optional<Withholding> withhold{};
  // Pages replaced by a page that says they are withheld in full.
  std::vector<WithheldPage> withheld_pages{};
  // Documents sharing a family (an e-mail and its attachments) stand next
  // to each other, the parent first; empty for a document on its own.
  std::string family{};
  LogDetails log{};
};

struct Bates {
  bool enabled = false;
  std::string prefix;
  std::uint64_t start = 1;
  std::uint64_t digits = 1;
  std::string suffix;
  std::string position = "br";  // "t"/"b" then "l"/"c"/"r"
  float size = 10;
  float margin = 18;
  std::string legend;
};

struct Job {
  std::vector<JobDoc> docs;
  Bates bates;
  std::string out_dir;
  bool name_by_bates = false;
  std::uint16_t dpi = 200;
  // Keep the words outside the boxes of a flattened page as invisible,
  // searchable text ("Keep searchable text on redacted pages").
  bool searchable_redacted = true;
  // Write load files for review platforms beside the PDFs (see
  // load_files.h); they need Bates numbers.
  bool load_files = false;
  // Read pages without a text layer with the recogniser, with the model of
  // `ocr_language`, for the searchable text of the pages made from them.
  bool ocr = true;
  std::string ocr_language = "eng";
  // Give copied pages without a text layer their reading as invisible,
  // searchable text ("Make scanned pages searchable").
  bool searchable_scans = true;
  // Produce although a string boxed on one page is left readable on
  // another ("unredacted_repeats": "allow"); otherwise such a job is
  // refused before any folder is made (see repeats.h).
  bool allow_unredacted_repeats = false;
  // Write the sealed reference list, which ties each redacted value to a
  // reference, into a folder of its own beside the production folder.
  bool reference_list = false;
  // The user's own reason codes, beside the built-in ones.
  std::vector<Reason> reason_codes{};
  // Print each stamp on a white box, so it stays legible over the page's
  // own content.
  bool stamp_backing = true;
  // Shrink each page's content by a few percent, clear of the band its
  // stamps take (see stamp_layout.h).
  bool stamp_margin = false;
};

// Reads a job as the page sends it: every record as an object, or as an
// array of its members in order, and checks it against the job limits
// (check_job). The error is the reader's reason, naming the field.
// "searchable_redacted" may be left out, and then is on; "load_files" may
// be left out, and then is off; "ocr", "ocr_language" and
// "searchable_scans", "stamp_backing" and "stamp_margin" may be left out,
// and then take the defaults above; "unredacted_repeats" may be left out,
// and then is "refuse"; "reference_list" may be left out, and then it is
// off; so may "reason_codes" and each document's "withhold",
// "withheld_pages", "family" and "log".
Result<Job> read_job(const Json& value);

// Reads the numbering of a job on its own, checked against the job limits.
Result<Bates> read_numbering(const Json& value);

// Checks a job made in this process as read_job checks one it reads: its
// limits, its language and whether its load files can be written.
Result<void> check_whole_job(const Job& job);

// The job as read_job reads it, every record as an object.
Json to_json(const Job& job);

// A document's withholding, its pages withheld in full and its log
// details, read as a job carries them (a review carries them alike); the
// first error goes to `outer`. Log details write only what is filled in.
Withholding read_withholding(const Json& value, FieldReader& outer);
WithheldPage read_withheld_page(const Json& value, FieldReader& outer);
LogDetails read_log_details(const Json& value, FieldReader& outer);
Json to_json(const Withholding& withholding);
Json to_json(const WithheldPage& page);
Json to_json(const LogDetails& log);

// The part of the job that building pages [first, end) of document `doc`
// needs: the job's settings, and that document alone with the redactions
// on those pages. A step of a long production reads only its own part.
Job job_part(const Job& job, std::size_t doc, int first, int end);

// The resolution flattened pages are rendered at: dpi limited to 100..600.
int limited_dpi(std::uint16_t dpi);

// The payload of a "produce-progress" event.
// What a production is doing: building its pages, or checking the files
// it wrote.
enum class ProgressPhase { Pages, Check };

struct ProgressEvent {
  std::uint64_t file = 0;   // zero-based index of the document being produced
  std::uint64_t files = 0;  // documents in the job
  std::uint32_t page = 0;   // pages finished over the whole job
  std::uint32_t pages = 0;  // pages of the whole job
  // Something about the finished page the user should know, such as a
  // resolution lowered to fit the page in memory; empty for most pages.
  std::string note{};
  ProgressPhase phase = ProgressPhase::Pages;
  // While checking: the files whose check is complete, and the pages
  // checked of all the pages to check.
  std::uint64_t checked = 0;
  std::uint64_t checked_pages = 0;
  std::uint64_t check_pages = 0;
};

Json to_json(const ProgressEvent& event);

}  // namespace qm::produce
