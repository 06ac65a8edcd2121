/*
 * Turns a job from JSON into the Job structs and back, and cuts out the part of a job that one
 * step needs. Reading runs down from read_job through one function per nested record; each opens
 * its own FieldReader and hands its error to the caller's, so the ok() test near the end of
 * read_job covers the whole tree before check_whole_job looks at the values. Writing mirrors this
 * with the to_json overloads, under the same member names. A record may also arrive as an array,
 * so the order of names given to a FieldReader matters as much as the names.
 */
#include "produce/job.h"

#include <algorithm>

#include "ocr/language.h"
#include "produce/job_limits.h"
#include "produce/load_files.h"
#include "produce/withholding.h"
#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// The JSON carries one of these words where Job holds a bool. Reading and writing share the
// constants, so what to_json writes is what read_job accepts.
constexpr const char* kAllowRepeats = "allow";
constexpr const char* kRefuseRepeats = "refuse";

// Whether the record holds the optional member `key`, which its array form
// holds at `position`.
bool has_member(const Json& record, std::string_view key, std::size_t position) {
  // A null value still counts as held, which is why read_doc also asks member_is_null about
  // "withhold".
  if (record.is_object()) return record.contains(key);
  // Position 3 needs an array of at least four values. A value that is neither object nor array
  // holds nothing.
  return record.is_array() && record.size() > position;
}

// Call this only after has_member has said yes, since at() expects the member to be there.
bool member_is_null(const Json& record, std::string_view key, std::size_t position) {
  if (record.is_object()) return record.at(key).is_null();
  return record.at(position).is_null();
}

pdf::Rect read_rect(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "rect", {"x", "y", "w", "h"});
  pdf::Rect rect{fields.f32("x"), fields.f32("y"), fields.f32("w"), fields.f32("h")};
  // The rectangle is returned even when a field failed; the error passed to `outer` is what makes
  // the whole job fail, so the half-read value is not used.
  if (!fields.ok()) outer.fail_with(fields.error());
  return rect;
}

Redaction read_redaction(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "redaction", {"page", "rects", "label", "kept", "kind", "text"});
  Redaction redaction;
  redaction.page = fields.u16("page");
  if (const Json* rects = fields.array("rects")) {
    for (const Json& rect : *rects) redaction.rects.push_back(read_rect(rect, fields));
  }
  // These four fall back to empty text, which matches to_json: it leaves out "kept", "kind" and
  // "text" when they are empty.
  redaction.label = fields.string_or("label", "");
  redaction.kept = fields.string_or("kept", "");
  redaction.kind = fields.string_or("kind", "");
  redaction.text = fields.string_or("text", "");
  if (!fields.ok()) outer.fail_with(fields.error());
  return redaction;
}

Reason read_reason(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "reason code", {"code", "description", "privilege"});
  Reason reason;
  reason.code = fields.string("code");
  reason.description = fields.string("description");
  // Position 2 is the third name in the list above. Without the member, the default that Reason
  // gives `privilege` stays.
  if (has_member(value, "privilege", 2)) reason.privilege = fields.boolean("privilege");
  if (!fields.ok()) outer.fail_with(fields.error());
  return reason;
}

JobDoc read_doc(const Json& value, FieldReader& outer) {
  // The order of these names is the order of the array form, counted from zero: "withhold" is 3
  // and "log" is 6, the numbers passed to has_member below. A name put in the middle would shift
  // both, and would change the meaning of arrays already being sent, so a new member belongs at
  // the end.
  FieldReader fields(
      value, "doc",
      {"path", "redactions", "sha256", "withhold", "withheld_pages", "family", "log"});
  JobDoc doc;
  doc.path = fields.string("path");
  for (const Json& redaction : fields.array_or_empty("redactions")) {
    doc.redactions.push_back(read_redaction(redaction, fields));
  }
  doc.sha256 = fields.nullable_string("sha256");
  // A null "withhold" means the same as none: the optional stays empty and the document is not
  // withheld.
  if (has_member(value, "withhold", 3) && !member_is_null(value, "withhold", 3)) {
    doc.withhold = read_withholding(*fields.member("withhold"), fields);
  }
  for (const Json& page : fields.array_or_empty("withheld_pages")) {
    doc.withheld_pages.push_back(read_withheld_page(page, fields));
  }
  doc.family = fields.string_or("family", "");
  if (has_member(value, "log", 6)) doc.log = read_log_details(*fields.member("log"), fields);
  if (!fields.ok()) outer.fail_with(fields.error());
  return doc;
}

// Only the form is read here; the limits come later, in check_bates. A "digits" of 40, for
// example, is read without complaint and refused there with a message that gives the allowed
// range.
Bates read_bates(const Json& value, FieldReader& outer) {
  FieldReader fields(
      value, "bates",
      {"enabled", "prefix", "start", "digits", "suffix", "position", "size", "margin", "legend"});
  Bates bates;
  bates.enabled = fields.boolean("enabled");
  bates.prefix = fields.string("prefix");
  bates.start = fields.u64("start");
  bates.digits = fields.u64("digits");
  bates.suffix = fields.string_or("suffix", "");
  bates.position = fields.string("position");
  bates.size = fields.f32("size");
  bates.margin = fields.f32("margin");
  bates.legend = fields.string_or("legend", "");
  if (!fields.ok()) outer.fail_with(fields.error());
  return bates;
}

}  // namespace

Withholding read_withholding(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "withhold", {"code", "description"});
  Withholding withholding;
  withholding.code = fields.string("code");
  withholding.description = fields.string_or("description", "");
  if (!fields.ok()) outer.fail_with(fields.error());
  return withholding;
}

WithheldPage read_withheld_page(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "withheld page", {"page", "code", "description"});
  WithheldPage page;
  page.page = fields.u16("page");
  page.code = fields.string("code");
  page.description = fields.string_or("description", "");
  if (!fields.ok()) outer.fail_with(fields.error());
  return page;
}

// Every member falls back to empty text, because to_json writes only the filled ones. A log that
// carries just an author comes back with the other four empty.
LogDetails read_log_details(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "log", {"date", "author", "recipients", "type", "description"});
  LogDetails log;
  log.date = fields.string_or("date", "");
  log.author = fields.string_or("author", "");
  log.recipients = fields.string_or("recipients", "");
  log.type = fields.string_or("type", "");
  log.description = fields.string_or("description", "");
  if (!fields.ok()) outer.fail_with(fields.error());
  return log;
}

Result<Job> read_job(const Json& value) {
  // The has_member calls below repeat positions from this list, from 5 for "searchable_redacted"
  // to 14 for "stamp_margin". Change the list and those numbers together.
  FieldReader fields(value, "job",
                     {"docs", "bates", "out_dir", "name_by_bates", "dpi", "searchable_redacted",
                      "load_files", "ocr", "ocr_language", "searchable_scans", "unredacted_repeats",
                      "reference_list", "reason_codes", "stamp_backing", "stamp_margin"});
  Job job;
  if (const Json* docs = fields.array("docs")) {
    for (const Json& doc : *docs) job.docs.push_back(read_doc(doc, fields));
  }
  if (const Json* bates = fields.member("bates")) job.bates = read_bates(*bates, fields);
  job.out_dir = fields.string("out_dir");
  job.name_by_bates = fields.boolean("name_by_bates");
  job.dpi = fields.u16("dpi");
  // An optional member is read only when it is there, so otherwise the default in Job stands. An
  // array of five values ends at "dpi": position 5 lies past its end, and searchable_redacted
  // stays true.
  if (has_member(value, "searchable_redacted", 5)) {
    job.searchable_redacted = fields.boolean("searchable_redacted");
  }
  if (has_member(value, "load_files", 6)) job.load_files = fields.boolean("load_files");
  if (has_member(value, "ocr", 7)) job.ocr = fields.boolean("ocr");
  if (has_member(value, "ocr_language", 8)) job.ocr_language = fields.string("ocr_language");
  if (has_member(value, "searchable_scans", 9)) {
    job.searchable_scans = fields.boolean("searchable_scans");
  }
  if (has_member(value, "unredacted_repeats", 10)) {
    std::string repeats = fields.string("unredacted_repeats");
    // The word is judged only while no error is recorded; after one, `repeats` may not hold what
    // was sent, and the earlier error is the one to report.
    if (fields.ok() && repeats != kAllowRepeats && repeats != kRefuseRepeats) {
      fields.fail_with("job `unredacted_repeats`: expected \"allow\" or \"refuse\", found " +
                       to_compact(Json(valid_utf8(repeats))));
    }
    // An unknown word gives false here, but the error recorded above makes read_job fail before
    // the job is returned.
    job.allow_unredacted_repeats = repeats == kAllowRepeats;
  }
  if (has_member(value, "reference_list", 11)) {
    job.reference_list = fields.boolean("reference_list");
  }
  for (const Json& reason : fields.array_or_empty("reason_codes")) {
    job.reason_codes.push_back(read_reason(reason, fields));
  }
  if (has_member(value, "stamp_backing", 13)) job.stamp_backing = fields.boolean("stamp_backing");
  if (has_member(value, "stamp_margin", 14)) job.stamp_margin = fields.boolean("stamp_margin");
  // Reading errors end the call first, so check_whole_job sees only jobs whose fields were all
  // read.
  if (!fields.ok()) return fail(fields.error());
  if (auto valid = check_whole_job(job); !valid) return fail(valid.error());
  return job;
}

Result<Bates> read_numbering(const Json& value) {
  // The reader keeps a reference: the record must outlive it.
  const Json record = Json::object({{"bates", value}});
  // The numbering is wrapped in a record with the single member "bates", so it goes through the
  // same read_bates, and reports its errors in the same way, as within a full job.
  FieldReader fields(record, "job");
  Job job;
  if (const Json* bates = fields.member("bates")) job.bates = read_bates(*bates, fields);
  if (!fields.ok()) return fail(fields.error());
  // This job has no documents and an empty out_dir, so check_job comes down to the rules for the
  // numbering. The language and load file checks of check_whole_job do not apply to it.
  if (auto valid = check_job(job); !valid) return fail(valid.error());
  return job.bates;
}

// The first failure ends the check. check_job runs first, so the later checks see a job whose
// numbering is already within its limits.
Result<void> check_whole_job(const Job& job) {
  if (auto valid = check_job(job); !valid) return fail(valid.error());
  if (auto language = ocr::check_language(job.ocr_language); !language) {
    return fail("job.ocr_language: " + language.error());
  }
  if (auto withheld = check_withholding(job); !withheld) return fail(withheld.error());
  return check_load_files(job);
}

namespace {

// Members that read_redaction treats as optional are written only when they hold text. job_part
// relies on this: it empties `kind` and `text`, and they then do not appear in the JSON of a part
// at all.
Json to_json(const Redaction& redaction) {
  Json rects = Json::array();
  for (const pdf::Rect& rect : redaction.rects) rects.push_back(pdf::to_json(rect));
  Json out = {{"page", redaction.page}, {"rects", std::move(rects)}, {"label", redaction.label}};
  if (!redaction.kept.empty()) out["kept"] = redaction.kept;
  if (!redaction.kind.empty()) out["kind"] = redaction.kind;
  if (!redaction.text.empty()) out["text"] = redaction.text;
  return out;
}

}  // namespace

Json to_json(const Withholding& withholding) {
  return {{"code", withholding.code}, {"description", withholding.description}};
}

Json to_json(const WithheldPage& page) {
  return {{"page", page.page}, {"code", page.code}, {"description", page.description}};
}

Json to_json(const LogDetails& log) {
  Json out = json_object(5);
  // Pairs each name with a pointer to its text, so one loop can skip the empty ones without
  // copying any string.
  const std::pair<const char*, const std::string*> members[] = {{"date", &log.date},
                                                                {"author", &log.author},
                                                                {"recipients", &log.recipients},
                                                                {"type", &log.type},
                                                                {"description", &log.description}};
  for (const auto& [key, text] : members) {
    if (!text->empty()) out[key] = *text;
  }
  return out;
}

namespace {

Json to_json(const JobDoc& doc) {
  Json redactions = Json::array();
  for (const Redaction& redaction : doc.redactions) redactions.push_back(to_json(redaction));
  Json out = {{"path", doc.path}, {"redactions", std::move(redactions)}};
  if (doc.sha256) out["sha256"] = *doc.sha256;
  if (doc.withhold) out["withhold"] = to_json(*doc.withhold);
  if (!doc.withheld_pages.empty()) {
    Json pages = Json::array();
    for (const WithheldPage& page : doc.withheld_pages) pages.push_back(to_json(page));
    out["withheld_pages"] = std::move(pages);
  }
  if (!doc.family.empty()) out["family"] = doc.family;
  Json log = to_json(doc.log);
  // With nothing filled in, the log's object has no members and "log" is left out; read_doc then
  // keeps an empty LogDetails.
  if (!log.empty()) out["log"] = std::move(log);
  return out;
}

Json to_json(const Bates& bates) {
  return {{"enabled", bates.enabled}, {"prefix", bates.prefix}, {"start", bates.start},
          {"digits", bates.digits},   {"suffix", bates.suffix}, {"position", bates.position},
          {"size", bates.size},       {"margin", bates.margin}, {"legend", bates.legend}};
}

Json reasons_json(const std::vector<Reason>& reasons) {
  // Starts as an array, so a job without reasons of its own writes an empty list.
  Json out = Json::array();
  for (const Reason& reason : reasons) {
    out.push_back({{"code", reason.code},
                   {"description", reason.description},
                   {"privilege", reason.privilege}});
  }
  return out;
}

}  // namespace

Json to_json(const Job& job) {
  Json docs = Json::array();
  for (const JobDoc& doc : job.docs) docs.push_back(to_json(doc));
  // Every setting is written, also one that equals its default, so reading the result does not
  // depend on the defaults in Job.
  return {{"docs", std::move(docs)},
          {"bates", to_json(job.bates)},
          // The folder's name as text; steps that write into it are given
          // it exactly (see path_to_json), also when it is not UTF-8.
          {"out_dir", valid_utf8(job.out_dir)},
          {"name_by_bates", job.name_by_bates},
          {"dpi", job.dpi},
          {"searchable_redacted", job.searchable_redacted},
          {"load_files", job.load_files},
          {"ocr", job.ocr},
          {"ocr_language", job.ocr_language},
          {"searchable_scans", job.searchable_scans},
          {"unredacted_repeats", job.allow_unredacted_repeats ? kAllowRepeats : kRefuseRepeats},
          {"reference_list", job.reference_list},
          {"reason_codes", reasons_json(job.reason_codes)},
          {"stamp_backing", job.stamp_backing},
          {"stamp_margin", job.stamp_margin}};
}

Job job_part(const Job& job, std::size_t doc, int first, int end) {
  Job part = job;
  part.docs.clear();
  // An index past the last document gives the settings with no documents, not an error.
  if (doc >= job.docs.size()) return part;
  const JobDoc& whole = job.docs[doc];
  // The values follow the member order of JobDoc, and the two empty braces are the redactions and
  // withheld pages filled in below. A member added to JobDoc needs its place here too, or the part
  // goes without it.
  JobDoc only{whole.path, {}, whole.sha256, whole.withhold, {}, whole.family, whole.log};
  for (const Redaction& redaction : whole.redactions) {
    // `end` itself is outside: for pages [10, 20) a redaction on page 10 or 19 stays and one on
    // page 20 belongs to the next part. Page numbers are not shifted, so page 10 remains 10 in the
    // part.
    if (redaction.page < first || redaction.page >= end) continue;
    // The full values serve the reference list alone, which the
    // production writes itself.
    Redaction needed = redaction;
    needed.kind.clear();
    needed.text.clear();
    only.redactions.push_back(std::move(needed));
  }
  for (const WithheldPage& page : whole.withheld_pages) {
    if (page.page >= first && page.page < end) only.withheld_pages.push_back(page);
  }
  part.docs.push_back(std::move(only));
  return part;
}

int limited_dpi(std::uint16_t dpi) {
  // 72 becomes 100, 1200 becomes 600, and 200 stays as it is.
  return std::clamp<int>(dpi, 100, 600);
}

Json to_json(const ProgressEvent& event) {
  Json out = json_object(9);
  out["file"] = event.file;
  out["files"] = event.files;
  out["page"] = event.page;
  out["pages"] = event.pages;
  // While pages are being built, "phase" and the three counts are absent, so a receiver has to
  // take a missing "phase" as building pages.
  if (event.phase == ProgressPhase::Check) {
    out["phase"] = "check";
    out["checked"] = event.checked;
    out["checked_pages"] = event.checked_pages;
    out["check_pages"] = event.check_pages;
  }
  if (!event.note.empty()) out["note"] = event.note;
  return out;
}

}  // namespace qm::produce
