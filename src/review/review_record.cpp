/*
 * Reads a review from JSON, checking every part, and writes it back in the same shape. Each nested
 * object gets a FieldReader of its own that names it in errors, and hands its error to the reader
 * outside it, so a value returned after a failure is only dropped at the end. Order matters: a
 * document's pages are read before the marks and withheld pages that point into them, and all
 * documents before the current position. Fingerprints, labels, numbering and withholding texts are
 * put to the production's own checks, so both hold to one set of rules.
 */
#include "review/review_record.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "detect/kinds.h"
#include "produce/job_limits.h"
#include "produce/withholding.h"
#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::review {
namespace {

struct SourceName {
  MarkSource source;
  std::string_view name;
};

// In the order the page's list of mark sources gives them.
static_assert(wire::kMarkSources.size() == 3, "every mark source needs a MarkSource");
// Names are bound by position in wire::kMarkSources, so a change of order there changes which
// source a saved mark is read as.
constexpr SourceName kSourceNames[] = {{MarkSource::Box, wire::kMarkSources[0]},
                                       {MarkSource::Word, wire::kMarkSources[1]},
                                       {MarkSource::Detected, wire::kMarkSources[2]}};

std::string_view name_of(MarkSource source) {
  for (const auto& [known, name] : kSourceNames) {
    if (known == source) return name;
  }
  return "";
}

// No answer means the name is unknown; read_mark turns that into an error.
std::optional<MarkSource> source_named(std::string_view name) {
  for (const auto& [source, known] : kSourceNames) {
    if (known == name) return source;
  }
  return std::nullopt;
}

bool is_detection_kind(std::string_view kind) {
  return std::find(detect::kKinds.begin(), detect::kKinds.end(), kind) != detect::kKinds.end();
}

// Puts a value into an error message as a JSON string, so that quotes and control characters in it
// show up escaped.
std::string as_json_text(std::string_view text) {
  return to_compact(Json(valid_utf8(text)));
}

// Records a value the reader accepted by type but the review cannot hold.
void refuse(FieldReader& fields, const std::string& what, std::string_view key,
            const std::string& reason) {
  // Gives errors one form, such as "document 2, mark 1 `page`: expected below 3, found 7".
  fields.fail_with(what + " `" + std::string(key) + "`: " + reason);
}

void refuse_nul(FieldReader& fields, const std::string& what, std::string_view key,
                std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    refuse(fields, what, key, "holds a NUL character (U+0000)");
  }
}

// A number too large for a 32-bit float reads as infinity; no rectangle or
// page size can be one.
float finite(FieldReader& fields, const std::string& what, std::string_view key) {
  float number = fields.f32(key);
  // The number is judged only when it was read, so a missing or mistyped member keeps its own
  // error.
  if (fields.ok() && !std::isfinite(number)) {
    refuse(fields, what, key, "expected a number within the range of a 32-bit float");
  }
  return number;
}

// Errors gather in a reader of the rectangle's own and pass to the outer one at the end. The
// caller must look at the outer reader before it uses the result.
pdf::Rect read_rect(const Json& value, const std::string& what, FieldReader& outer) {
  FieldReader fields(value, what);
  pdf::Rect rect;
  rect.x = finite(fields, what, "x");
  rect.y = finite(fields, what, "y");
  rect.w = finite(fields, what, "w");
  rect.h = finite(fields, what, "h");
  if (!fields.ok()) outer.fail_with(fields.error());
  return rect;
}

pdf::PageSize read_page_size(const Json& value, const std::string& what, FieldReader& outer) {
  FieldReader fields(value, what);
  pdf::PageSize size;
  size.w = finite(fields, what, "w");
  size.h = finite(fields, what, "h");
  // The message names the first side at fault: 0 by 5 blames "w", 5 by 0 blames "h", and 0 by 0
  // blames "w".
  if (fields.ok() && !(size.w > 0 && size.h > 0)) {
    refuse(fields, what, size.w > 0 ? "h" : "w", "expected a positive size in points");
  }
  if (!fields.ok()) outer.fail_with(fields.error());
  return size;
}

void read_detection(FieldReader& fields, const Json& value, const std::string& what, Mark& mark) {
  mark.kind = fields.string("kind");
  // A mark found by a search term is stored as detected too, so "term" is accepted here beside the
  // detector's kinds, though it is not one of them.
  if (fields.ok() && mark.kind != kSearchTermKind && !is_detection_kind(mark.kind)) {
    refuse(fields, what, "kind",
           "expected a detection kind or \"term\", found " + as_json_text(mark.kind));
  }
  mark.conf = fields.f32("conf");
  // A number too large for a float arrives as infinity and fails the upper bound, so finite() is
  // not needed here.
  if (fields.ok() && !(mark.conf >= 0 && mark.conf <= 1)) {
    refuse(fields, what, "conf", "expected 0 to 1, found " + to_compact(Json(mark.conf)));
  }
  auto reviewed = value.find("reviewed");
  // A null counts as absent and leaves the mark's default, as the writer puts the member out only
  // when it is true.
  if (fields.ok() && reviewed != value.end() && !reviewed->is_null()) {
    mark.reviewed = fields.boolean("reviewed");
  }
  mark.read_as = fields.string_or("read_as", "");
}

std::vector<pdf::Rect> read_rects(const Json& rects, const std::string& what, std::string_view key,
                                  FieldReader& fields) {
  std::vector<pdf::Rect> out;
  // An empty list is an error, so a caller with an optional list must leave the member out instead
  // of writing it empty.
  if (rects.empty()) refuse(fields, what, key, "expected at least one rectangle");
  for (std::size_t at = 0; at < rects.size() && fields.ok(); ++at) {
    out.push_back(read_rect(
        rects[at], what + " `" + std::string(key) + "`, rectangle " + std::to_string(at + 1),
        fields));
  }
  return out;
}

// The optional members of a mark that court filing rules give it.
void read_court_form(const Json& value, FieldReader& fields, const std::string& what, Mark& mark) {
  // read_mark comes here even after an error, when the value may be no object at all and could not
  // be searched for members.
  if (!value.is_object()) return;
  if (value.contains("court")) {
    // The court form has a reader of its own, so a missing "kept" or "shown" is reported against
    // `court`. Once the object is there, both texts and at least one rectangle are required.
    FieldReader court(value["court"], what + " `court`");
    Mark::CourtForm form;
    if (const Json* rects = court.array("rects"))
      form.rects = read_rects(*rects, what, "court", court);
    form.kept = court.string("kept");
    // A NUL in either text is reported under the key "court", not under the name of the text.
    refuse_nul(court, what, "court", form.kept);
    form.shown = court.string("shown");
    refuse_nul(court, what, "court", form.shown);
    if (!court.ok()) fields.fail_with(court.error());
    mark.court = std::move(form);
  }
  if (value.contains("whole_rects")) {
    if (const Json* rects = fields.array("whole_rects")) {
      mark.whole_rects = read_rects(*rects, what, "whole_rects", fields);
    }
  }
  mark.kept = fields.string_or("kept", "");
  refuse_nul(fields, what, "kept", mark.kept);
  mark.initials = fields.string_or("initials", "");
  refuse_nul(fields, what, "initials", mark.initials);
  if (value.contains("edited")) mark.edited = fields.boolean("edited");
}

Mark read_mark(const Json& value, const std::string& what, std::size_t page_total,
               FieldReader& outer) {
  FieldReader fields(value, what);
  Mark mark;
  mark.page = fields.u16("page");
  // Pages count from 0: in a document of 3 pages, 2 is the last one accepted and 3 is refused. A
  // document without pages can hold no marks.
  if (fields.ok() && mark.page >= page_total) {
    refuse(fields, what, "page",
           "expected below " + std::to_string(page_total) + ", found " + std::to_string(mark.page));
  }
  if (const Json* rects = fields.array("rects")) {
    if (rects->empty()) refuse(fields, what, "rects", "expected at least one rectangle");
    // Rectangles are numbered from 1 in messages, and the loop ends at the first bad one, so the
    // error names it.
    for (std::size_t at = 0; at < rects->size() && fields.ok(); ++at) {
      mark.rects.push_back(
          read_rect((*rects)[at], what + ", rectangle " + std::to_string(at + 1), fields));
    }
  }
  mark.label = fields.string("label");
  refuse_nul(fields, what, "label", mark.label);
  std::string source = fields.string("source");
  auto known = source_named(source);
  if (fields.ok() && !known) {
    refuse(fields, what, "source",
           "expected \"manual\", \"word\" or \"auto\", found " + as_json_text(source));
  }
  // An unknown source has already been recorded as an error, so Box here only gives the steps
  // below a valid value to work with.
  mark.source = known.value_or(MarkSource::Box);
  mark.on = fields.boolean("on");
  // A box drawn by hand has no text: the member is neither read nor written for it.
  if (mark.source != MarkSource::Box) mark.text = fields.string("text");
  if (mark.source == MarkSource::Detected) read_detection(fields, value, what, mark);
  read_court_form(value, fields, what, mark);
  if (!fields.ok()) outer.fail_with(fields.error());
  return mark;
}

std::optional<std::uint64_t> optional_u64(FieldReader& fields, const Json& object,
                                          std::string_view key) {
  auto found = object.find(key);
  // Null and absent both mean no value; anything else must be a proper number or the reader
  // records an error.
  if (found == object.end() || found->is_null()) return std::nullopt;
  return fields.u64(key);
}

// A member's error, naming the document unless it does already.
std::string about(const std::string& what, const std::string& error) {
  // For "document 2", an error that begins "document 2 `log`" is kept as it is, while "too long"
  // becomes "document 2: too long".
  return error.starts_with(what) ? error : what + ": " + error;
}

bool has(const Json& object, std::string_view key) {
  return object.is_object() && object.contains(key);
}

// What the document withholds, its family and its log details, each
// optional; texts follow the production's rules but codes are not checked.
void read_withholding_members(const Json& value, const std::string& what, FieldReader& fields,
                              Document& document) {
  // After an earlier error the page list may be incomplete, and the limit for withheld pages below
  // would be wrong.
  if (!fields.ok()) return;
  if (has(value, "withhold")) {
    if (const Json* withhold = fields.member("withhold")) {
      FieldReader read(*withhold, what + " `withhold`");
      document.withhold = produce::read_withholding(*withhold, read);
      // The produce reader may word its error without the document, so about() adds it where it is
      // lacking.
      if (!read.ok()) fields.fail_with(about(what, read.error()));
    }
  }
  if (has(value, "withheld_pages")) {
    if (const Json* pages = fields.array("withheld_pages")) {
      for (std::size_t at = 0; at < pages->size() && fields.ok(); ++at) {
        std::string page_what = what + ", withheld page " + std::to_string(at + 1);
        FieldReader read((*pages)[at], page_what);
        auto page = produce::read_withheld_page((*pages)[at], read);
        if (!read.ok()) {
          fields.fail_with(page_what + ": " + read.error());
        } else if (page.page >= document.pages.size()) {
          // The limit is the number of pages read from this same document, so "pages" must have
          // been read by now.
          refuse(fields, page_what, "page",
                 "expected below " + std::to_string(document.pages.size()) + ", found " +
                     std::to_string(page.page));
        } else {
          document.withheld_pages.push_back(std::move(page));
        }
      }
    }
  }
  if (has(value, "family")) document.family = fields.string("family");
  if (has(value, "log")) {
    if (const Json* log = fields.member("log")) {
      FieldReader read(*log, what + " `log`");
      document.log = produce::read_log_details(*log, read);
      if (!read.ok()) fields.fail_with(about(what, read.error()));
    }
  }
  if (!fields.ok()) return;
  // These texts were read by the produce functions, so NUL characters are looked for here, before
  // the texts go on to the production's check.
  auto nul = [&](std::string_view key, const std::string& text) {
    refuse_nul(fields, what, key, text);
  };
  if (document.withhold) nul("withhold", document.withhold->code);
  for (const produce::WithheldPage& page : document.withheld_pages) {
    nul("withheld_pages", page.code);
  }
  if (!fields.ok()) return;
  // Only the path and what bears on withholding are filled in. The fingerprint is left out because
  // read_document has it checked in a job of its own.
  produce::JobDoc checked{
      document.path,   {},          std::nullopt, document.withhold, document.withheld_pages,
      document.family, document.log};
  if (auto valid = produce::check_withholding_texts(checked); !valid) {
    fields.fail_with(what + ": " + valid.error());
  }
}

// Reads one document, numbered from 1 in messages. Pages come before marks and withheld pages,
// whose page numbers are checked against them, and the production's check comes last, once all
// members have been read.
Document read_document(const Json& value, std::size_t number, FieldReader& outer) {
  const std::string what = "document " + std::to_string(number);
  FieldReader fields(value, what);
  Document document;
  document.path = fields.string("path");
  if (fields.ok() && document.path.empty()) refuse(fields, what, "path", "expected a file's path");
  refuse_nul(fields, what, "path", document.path);
  document.sha256 = fields.string("sha256");
  document.bytes = fields.u64("bytes");
  if (const Json* pages = fields.array("pages")) {
    for (std::size_t at = 0; at < pages->size() && fields.ok(); ++at) {
      document.pages.push_back(
          read_page_size((*pages)[at], what + ", page " + std::to_string(at + 1), fields));
    }
  }
  document.scanned = fields.boolean("scanned");
  // optional_u64 searches the value itself and not through the reader, so it waits until the
  // reader has found nothing wrong.
  if (fields.ok()) document.scanned_at = optional_u64(fields, value, "scanned_at");
  if (const Json* marks = fields.array("marks")) {
    for (std::size_t at = 0; at < marks->size() && fields.ok(); ++at) {
      document.marks.push_back(read_mark((*marks)[at], what + ", mark " + std::to_string(at + 1),
                                         document.pages.size(), fields));
    }
  }
  read_withholding_members(value, what, fields, document);
  if (fields.ok()) {
    // The fingerprint and labels follow the production's own rules.
    produce::JobDoc checked{document.path, {}, document.sha256};
    // Only the label of each mark is carried over, with page 0 and no place, so this check says
    // nothing about where the marks lie. Pages were checked as each mark was read.
    for (const Mark& mark : document.marks) checked.redactions.push_back({0, {}, mark.label});
    produce::Job job;
    job.docs.push_back(std::move(checked));
    if (auto valid = produce::check_job(job); !valid) fields.fail_with(what + ": " + valid.error());
  }
  if (!fields.ok()) outer.fail_with(fields.error());
  return document;
}

Position read_position(const Json& value, const std::vector<Document>& documents,
                       FieldReader& outer) {
  const std::string what = "current";
  FieldReader fields(value, what);
  Position position{fields.u32("document"), fields.u16("page")};
  // A review without documents still has a position: the limit becomes 1, so document 0 and page 0
  // are the only values accepted. A document without pages is treated the same way below.
  std::size_t document_total = std::max<std::size_t>(documents.size(), 1);
  if (fields.ok() && position.document >= document_total) {
    refuse(fields, what, "document",
           "expected below " + std::to_string(document_total) + ", found " +
               std::to_string(position.document));
  }
  if (fields.ok()) {
    // The index is within the list because the test above has just passed; with no documents the
    // list is not touched at all.
    std::size_t page_total =
        documents.empty() ? 1 : std::max<std::size_t>(documents[position.document].pages.size(), 1);
    if (position.page >= page_total) {
      refuse(fields, what, "page",
             "expected below " + std::to_string(page_total) + ", found " +
                 std::to_string(position.page));
    }
  }
  if (!fields.ok()) outer.fail_with(fields.error());
  return position;
}

RedactSettings read_redact(const Json& value, FieldReader& outer) {
  const std::string what = "redact";
  FieldReader fields(value, what);
  RedactSettings redact;
  if (const Json* kinds = fields.array("kinds")) {
    for (const Json& kind : *kinds) {
      // The type is tested first because get<std::string>() throws on anything but a string. The
      // loop stops at the first bad entry, so the message is about that one.
      if (!kind.is_string() || !is_detection_kind(kind.get<std::string>())) {
        refuse(fields, what, "kinds",
               "expected detection kinds, found " + (kind.is_string()
                                                         ? as_json_text(kind.get<std::string>())
                                                         : describe_json_value(kind)));
        break;
      }
      // Kinds keep the order in which they were listed, so a repeat is searched for in the list
      // itself and refused, not quietly dropped.
      if (std::find(redact.kinds.begin(), redact.kinds.end(), kind.get<std::string>()) !=
          redact.kinds.end()) {
        refuse(fields, what, "kinds", as_json_text(kind.get<std::string>()) + " is listed twice");
        break;
      }
      redact.kinds.push_back(kind.get<std::string>());
    }
  }
  redact.terms = fields.string("terms");
  refuse_nul(fields, what, "terms", redact.terms);
  // The writer puts this member out only when it is on, so a review without it is accepted and
  // keeps the default.
  if (value.is_object() && value.contains("court_rules")) {
    redact.court_rules = fields.boolean("court_rules");
  }
  if (!fields.ok()) outer.fail_with(fields.error());
  return redact;
}

produce::Bates read_bates(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "bates");
  produce::Bates bates;
  bates.enabled = fields.boolean("enabled");
  bates.prefix = fields.string("prefix");
  bates.start = fields.u64("start");
  bates.digits = fields.u64("digits");
  bates.suffix = fields.string("suffix");
  bates.position = fields.string("position");
  bates.size = fields.f32("size");
  bates.margin = fields.f32("margin");
  bates.legend = fields.string("legend");
  // A review keeps only numbering a production accepts.
  if (fields.ok()) {
    // A job holding nothing but the numbering is enough to have the production's rules applied to
    // it. The check runs only when all members were read, since half-read numbering would give a
    // misleading error.
    produce::Job job;
    job.bates = bates;
    if (auto valid = produce::check_job(job); !valid) fields.fail_with(valid.error());
  }
  if (!fields.ok()) outer.fail_with(fields.error());
  return bates;
}

OutputSettings read_output(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "output");
  // Braces evaluate from left to right, so "name_by_bates" is read before "dpi", in the order of
  // the struct's members.
  OutputSettings output{fields.boolean("name_by_bates"), fields.u16("dpi")};
  // Reviews saved before load files existed lack the member: off.
  if (value.is_object() && value.contains("load_files")) {
    output.load_files = fields.boolean("load_files");
  }
  if (!fields.ok()) outer.fail_with(fields.error());
  return output;
}

Json to_json(const pdf::PageSize& size) {
  Json out = json_object(2);
  out["w"] = size.w;
  out["h"] = size.h;
  return out;
}

// The counterpart of read_mark: what is written only under a condition here must be optional
// there, and a list or text that is left out must read back as empty.
Json to_json(const Mark& mark) {
  Json rects = Json::array();
  for (const pdf::Rect& rect : mark.rects) rects.push_back(pdf::to_json(rect));
  Json out = json_object(9);
  out["page"] = mark.page;
  out["rects"] = std::move(rects);
  out["label"] = mark.label;
  out["source"] = std::string(name_of(mark.source));
  out["on"] = mark.on;
  if (mark.source != MarkSource::Box) out["text"] = mark.text;
  if (mark.source == MarkSource::Detected) {
    // These members are required when a detected mark is read, so they are written even when the
    // confidence is 0.
    out["kind"] = mark.kind;
    out["conf"] = mark.conf;
    if (mark.reviewed) out["reviewed"] = true;
  }
  auto rects_json = [](const std::vector<pdf::Rect>& list) {
    Json out = Json::array();
    for (const pdf::Rect& rect : list) out.push_back(pdf::to_json(rect));
    return out;
  };
  if (mark.court) {
    out["court"] = {{"rects", rects_json(mark.court->rects)},
                    {"kept", mark.court->kept},
                    {"shown", mark.court->shown}};
  }
  // An empty list has to be left out, because read_rects refuses one and the saved review could
  // not be read again.
  if (!mark.whole_rects.empty()) out["whole_rects"] = rects_json(mark.whole_rects);
  if (!mark.kept.empty()) out["kept"] = mark.kept;
  if (!mark.initials.empty()) out["initials"] = mark.initials;
  if (mark.edited) out["edited"] = true;
  if (!mark.read_as.empty()) out["read_as"] = mark.read_as;
  return out;
}

// Members that hold nothing are left out: a document without a family, withholding or log details
// is written with just its basic members, and the reader takes the absent ones as empty.
Json to_json(const Document& document) {
  Json pages = Json::array();
  for (const pdf::PageSize& size : document.pages) pages.push_back(to_json(size));
  Json marks = Json::array();
  for (const Mark& mark : document.marks) marks.push_back(to_json(mark));
  Json out = json_object(7);
  out["path"] = document.path;
  out["sha256"] = document.sha256;
  out["bytes"] = document.bytes;
  out["pages"] = std::move(pages);
  out["scanned"] = document.scanned;
  if (document.scanned_at) out["scanned_at"] = *document.scanned_at;
  out["marks"] = std::move(marks);
  if (document.withhold) out["withhold"] = produce::to_json(*document.withhold);
  if (!document.withheld_pages.empty()) {
    // This list hides the outer one of the same name, which has already been moved into `out`.
    Json pages = Json::array();
    for (const produce::WithheldPage& page : document.withheld_pages) {
      pages.push_back(produce::to_json(page));
    }
    out["withheld_pages"] = std::move(pages);
  }
  if (!document.family.empty()) out["family"] = document.family;
  // Whether there are log details shows only in their JSON, so they are converted first and an
  // empty object is dropped.
  Json log = produce::to_json(document.log);
  if (!log.empty()) out["log"] = std::move(log);
  return out;
}

}  // namespace

Result<Review> review_from_json(const Json& value) {
  FieldReader fields(value, "review");
  Review review;
  if (const Json* documents = fields.array("documents")) {
    // Reading stops at the first document with an error, so one bad entry in a long review does
    // not cost the reading of the rest.
    for (std::size_t at = 0; at < documents->size() && fields.ok(); ++at) {
      review.documents.push_back(read_document((*documents)[at], at + 1, fields));
    }
  }
  if (fields.ok()) {
    // Paths are compared just as they stand in the JSON, so "a.pdf" and "./a.pdf" pass here;
    // loaded_from compares them again once they are resolved.
    if (auto distinct = check_distinct_paths(review); !distinct) fields.fail_with(distinct.error());
  }
  // The remaining parts are read even after an error. That does no harm, because the position is
  // held to the documents that were read and the whole review is dropped below.
  if (const Json* current = fields.member("current")) {
    review.current = read_position(*current, review.documents, fields);
  }
  if (const Json* redact = fields.member("redact")) review.redact = read_redact(*redact, fields);
  if (const Json* bates = fields.member("bates")) review.bates = read_bates(*bates, fields);
  if (const Json* output = fields.member("output")) review.output = read_output(*output, fields);
  if (!fields.ok()) return fail(fields.error());
  return review;
}

Json to_json(const Review& review) {
  Json documents = Json::array();
  for (const Document& document : review.documents) documents.push_back(to_json(document));
  Json kinds = Json::array();
  for (const std::string& kind : review.redact.kinds) kinds.push_back(kind);
  const produce::Bates& bates = review.bates;

  Json out = json_object(5);
  out["documents"] = std::move(documents);
  out["current"] = {{"document", review.current.document}, {"page", review.current.page}};
  out["redact"] = {{"kinds", std::move(kinds)}, {"terms", review.redact.terms}};
  // Written only when on, unlike "load_files" below, which is written either way; the reader
  // accepts a review that lacks either.
  if (review.redact.court_rules) out["redact"]["court_rules"] = true;
  out["bates"] = {
      {"enabled", bates.enabled}, {"prefix", bates.prefix}, {"start", bates.start},
      {"digits", bates.digits},   {"suffix", bates.suffix}, {"position", bates.position},
      {"size", bates.size},       {"margin", bates.margin}, {"legend", bates.legend}};
  out["output"] = {{"name_by_bates", review.output.name_by_bates},
                   {"dpi", review.output.dpi},
                   {"load_files", review.output.load_files}};
  return out;
}

Result<void> check_distinct_paths(const Review& review) {
  // The set holds views into the review's own strings and copies nothing, so the review must not
  // change while it is in use.
  std::set<std::string_view> seen;
  for (std::size_t at = 0; at < review.documents.size(); ++at) {
    const std::string& path = review.documents[at].path;
    // The later of two equal paths is the one reported: for "a", "b", "a" the error names document
    // 3.
    if (!seen.insert(path).second) {
      return fail("document " + std::to_string(at + 1) + " `path`: " + as_json_text(path) +
                  " is listed twice");
    }
  }
  return {};
}

// Counts marks, not rectangles: a mark that is on and covers three lines adds 1, and one switched
// off adds nothing.
std::size_t redaction_count(const Review& review) {
  std::size_t count = 0;
  for (const Document& document : review.documents) {
    count += static_cast<std::size_t>(std::count_if(document.marks.begin(), document.marks.end(),
                                                    [](const Mark& m) { return m.on; }));
  }
  return count;
}

// Adds up the stored page lists without opening a file, so the sum stands even when a document is
// missing. Withheld pages are counted too.
std::size_t page_count(const Review& review) {
  std::size_t count = 0;
  for (const Document& document : review.documents) count += document.pages.size();
  return count;
}

}  // namespace qm::review
