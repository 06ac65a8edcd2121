#include "produce/job.h"

#include <algorithm>

#include "ocr/language.h"
#include "produce/job_limits.h"
#include "produce/load_files.h"
#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

pdf::Rect read_rect(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "rect", {"x", "y", "w", "h"});
  pdf::Rect rect{fields.f32("x"), fields.f32("y"), fields.f32("w"), fields.f32("h")};
  if (!fields.ok()) outer.fail_with(fields.error());
  return rect;
}

Redaction read_redaction(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "redaction", {"page", "rects", "label"});
  Redaction redaction;
  redaction.page = fields.u16("page");
  if (const Json* rects = fields.array("rects")) {
    for (const Json& rect : *rects) redaction.rects.push_back(read_rect(rect, fields));
  }
  redaction.label = fields.string_or("label", "");
  if (!fields.ok()) outer.fail_with(fields.error());
  return redaction;
}

JobDoc read_doc(const Json& value, FieldReader& outer) {
  FieldReader fields(value, "doc", {"path", "redactions", "sha256"});
  JobDoc doc;
  doc.path = fields.string("path");
  for (const Json& redaction : fields.array_or_empty("redactions")) {
    doc.redactions.push_back(read_redaction(redaction, fields));
  }
  doc.sha256 = fields.nullable_string("sha256");
  if (!fields.ok()) outer.fail_with(fields.error());
  return doc;
}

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

// Whether the record holds the optional member `key`, which its array form
// holds at `position`.
bool has_member(const Json& record, std::string_view key, std::size_t position) {
  if (record.is_object()) return record.contains(key);
  return record.is_array() && record.size() > position;
}

}  // namespace

Result<Job> read_job(const Json& value) {
  FieldReader fields(
      value, "job",
      {"docs", "bates", "out_dir", "name_by_bates", "dpi", "searchable_redacted", "load_files",
       "ocr", "ocr_language", "searchable_scans", "stamp_backing", "stamp_margin"});
  Job job;
  if (const Json* docs = fields.array("docs")) {
    for (const Json& doc : *docs) job.docs.push_back(read_doc(doc, fields));
  }
  if (const Json* bates = fields.member("bates")) job.bates = read_bates(*bates, fields);
  job.out_dir = fields.string("out_dir");
  job.name_by_bates = fields.boolean("name_by_bates");
  job.dpi = fields.u16("dpi");
  if (has_member(value, "searchable_redacted", 5)) {
    job.searchable_redacted = fields.boolean("searchable_redacted");
  }
  if (has_member(value, "load_files", 6)) job.load_files = fields.boolean("load_files");
  if (has_member(value, "ocr", 7)) job.ocr = fields.boolean("ocr");
  if (has_member(value, "ocr_language", 8)) job.ocr_language = fields.string("ocr_language");
  if (has_member(value, "searchable_scans", 9)) {
    job.searchable_scans = fields.boolean("searchable_scans");
  }
  if (has_member(value, "stamp_backing", 10)) job.stamp_backing = fields.boolean("stamp_backing");
  if (has_member(value, "stamp_margin", 11)) job.stamp_margin = fields.boolean("stamp_margin");
  if (!fields.ok()) return fail(fields.error());
  if (auto valid = check_whole_job(job); !valid) return fail(valid.error());
  return job;
}

Result<Bates> read_numbering(const Json& value) {
  // The reader keeps a reference: the record must outlive it.
  const Json record = Json::object({{"bates", value}});
  FieldReader fields(record, "job");
  Job job;
  if (const Json* bates = fields.member("bates")) job.bates = read_bates(*bates, fields);
  if (!fields.ok()) return fail(fields.error());
  if (auto valid = check_job(job); !valid) return fail(valid.error());
  return job.bates;
}

Result<void> check_whole_job(const Job& job) {
  if (auto valid = check_job(job); !valid) return fail(valid.error());
  if (auto language = ocr::check_language(job.ocr_language); !language) {
    return fail("job.ocr_language: " + language.error());
  }
  return check_load_files(job);
}

namespace {

Json to_json(const Redaction& redaction) {
  Json rects = Json::array();
  for (const pdf::Rect& rect : redaction.rects) rects.push_back(pdf::to_json(rect));
  return {{"page", redaction.page}, {"rects", std::move(rects)}, {"label", redaction.label}};
}

Json to_json(const JobDoc& doc) {
  Json redactions = Json::array();
  for (const Redaction& redaction : doc.redactions) redactions.push_back(to_json(redaction));
  Json out = {{"path", doc.path}, {"redactions", std::move(redactions)}};
  if (doc.sha256) out["sha256"] = *doc.sha256;
  return out;
}

Json to_json(const Bates& bates) {
  return {{"enabled", bates.enabled}, {"prefix", bates.prefix}, {"start", bates.start},
          {"digits", bates.digits},   {"suffix", bates.suffix}, {"position", bates.position},
          {"size", bates.size},       {"margin", bates.margin}, {"legend", bates.legend}};
}

}  // namespace

Json to_json(const Job& job) {
  Json docs = Json::array();
  for (const JobDoc& doc : job.docs) docs.push_back(to_json(doc));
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
          {"stamp_backing", job.stamp_backing},
          {"stamp_margin", job.stamp_margin}};
}

Job job_part(const Job& job, std::size_t doc, int first, int end) {
  Job part = job;
  part.docs.clear();
  if (doc >= job.docs.size()) return part;
  JobDoc only{job.docs[doc].path, {}, job.docs[doc].sha256};
  for (const Redaction& redaction : job.docs[doc].redactions) {
    if (redaction.page >= first && redaction.page < end) only.redactions.push_back(redaction);
  }
  part.docs.push_back(std::move(only));
  return part;
}

int limited_dpi(std::uint16_t dpi) {
  return std::clamp<int>(dpi, 100, 600);
}

Json to_json(const ProgressEvent& event) {
  Json out = json_object(9);
  out["file"] = event.file;
  out["files"] = event.files;
  out["page"] = event.page;
  out["pages"] = event.pages;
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
