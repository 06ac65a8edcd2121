/*
 * Turns the remembered records into JSON for the state file and the page, and reads stored
 * reports, states and reason codes back. Writing composes from the inside out: a state writes its
 * reports, and a report writes its files and optional parts. Reading runs the same way under
 * strict field checks. Helpers for a report's parts hand their first-hand errors to the caller's
 * FieldReader and still return a record, which is only usable once that reader has been found ok.
 * The public readers make that check last and return either a whole value or an error.
 */
#include "state/records.h"

#include "detect/kinds.h"
#include "state/output_root.h"
#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::state {
namespace {

// Returns the record even when a member was wrong; the error travels through `parent`, so the
// caller must test that reader before using the result. Only `log` may be missing, and then reads
// as "".
Verification verification_from(const Json& value, FieldReader& parent) {
  FieldReader fields(value, "verification");
  Verification verification;
  verification.files = fields.u32("files");
  verification.pages = fields.u32("pages");
  verification.redactions = fields.u32("redactions");
  verification.characters = fields.u64("characters");
  verification.ok = fields.boolean("ok");
  verification.log = fields.string_or("log", "");
  if (!fields.ok()) parent.fail_with(fields.error());
  return verification;
}

// All three paths are required: load files that lack one fail the report they belong to.
LoadFiles load_files_from(const Json& value, FieldReader& parent) {
  FieldReader fields(value, "load_files");
  LoadFiles load_files;
  load_files.dat = fields.string("dat");
  load_files.opt = fields.string("opt");
  load_files.text_dir = fields.string("text_dir");
  if (!fields.ok()) parent.fail_with(fields.error());
  return load_files;
}

OutFile out_file_from(const Json& value, FieldReader& parent) {
  FieldReader fields(value, "file");
  OutFile file;
  file.source = fields.string("source");
  file.output = fields.string("output");
  file.first = fields.string("first");
  file.last = fields.string("last");
  file.pages = fields.u32("pages");
  file.redactions = fields.u32("redactions");
  file.sha256 = fields.string("sha256");
  // The writer leaves `withheld` out for a document produced whole, so absence has to read back as
  // "".
  file.withheld = fields.string_or("withheld", "");
  if (!fields.ok()) parent.fail_with(fields.error());
  return file;
}

// Errors climb two levels here: from a code entry to the summary's reader, and from there to the
// report's.
Summary summary_from(const Json& value, FieldReader& parent) {
  FieldReader fields(value, "summary");
  Summary summary;
  summary.documents = fields.u32("documents");
  summary.pages = fields.u32("pages");
  summary.redacted_documents = fields.u32("redacted_documents");
  summary.redacted_pages = fields.u32("redacted_pages");
  summary.redactions = fields.u32("redactions");
  summary.withheld_documents = fields.u32("withheld_documents");
  summary.withheld_pages = fields.u32("withheld_pages");
  summary.slip_sheets = fields.u32("slip_sheets");
  for (const Json& entry : fields.array_or_empty("codes")) {
    FieldReader code(entry, "summary code");
    CodeCount count;
    count.code = code.string("code");
    count.redactions = code.u32("redactions");
    count.withheld_documents = code.u32("withheld_documents");
    count.withheld_pages = code.u32("withheld_pages");
    // The first bad entry ends the loop before it is added. The summary is then refused with its
    // report, so a shortened list of counts is never taken for the full one.
    if (!code.ok()) {
      fields.fail_with(code.error());
      break;
    }
    summary.codes.push_back(std::move(count));
  }
  if (!fields.ok()) parent.fail_with(fields.error());
  return summary;
}

}  // namespace

Json to_json(const OutFile& file) {
  Json out = Json::object();
  out["source"] = valid_utf8(file.source);
  out["output"] = valid_utf8(file.output);
  out["first"] = file.first;
  out["last"] = file.last;
  out["pages"] = file.pages;
  out["redactions"] = file.redactions;
  out["sha256"] = file.sha256;
  // Left out rather than written as "", which out_file_from reads back as the same empty string.
  if (!file.withheld.empty()) out["withheld"] = file.withheld;
  return out;
}

Json to_json(const Summary& summary) {
  Json codes = Json::array();
  for (const CodeCount& count : summary.codes) {
    // Each inner pair starts with a string, so the JSON library builds one object with four
    // members, not an array of arrays. The array keeps the order in which the codes were first
    // used.
    codes.push_back({{"code", count.code},
                     {"redactions", count.redactions},
                     {"withheld_documents", count.withheld_documents},
                     {"withheld_pages", count.withheld_pages}});
  }
  Json out = Json::object();
  out["documents"] = summary.documents;
  out["pages"] = summary.pages;
  out["redacted_documents"] = summary.redacted_documents;
  out["redacted_pages"] = summary.redacted_pages;
  out["redactions"] = summary.redactions;
  out["withheld_documents"] = summary.withheld_documents;
  out["withheld_pages"] = summary.withheld_pages;
  out["slip_sheets"] = summary.slip_sheets;
  out["codes"] = std::move(codes);
  return out;
}

Json to_json(const Verification& verification) {
  Json out = Json::object();
  out["files"] = verification.files;
  out["pages"] = verification.pages;
  out["redactions"] = verification.redactions;
  out["characters"] = verification.characters;
  out["ok"] = verification.ok;
  out["log"] = valid_utf8(verification.log);
  return out;
}

Json to_json(const LoadFiles& load_files) {
  Json out = Json::object();
  out["dat"] = valid_utf8(load_files.dat);
  out["opt"] = valid_utf8(load_files.opt);
  out["text_dir"] = valid_utf8(load_files.text_dir);
  return out;
}

// Optional parts are written only when present. A null in their place would not do for most of
// them, since report_from_json takes a member that exists as one that must be valid.
Json to_json(const Report& report) {
  Json files = Json::array();
  for (const OutFile& file : report.files) files.push_back(to_json(file));
  Json out = Json::object();
  out["folder"] = valid_utf8(report.folder);
  out["created"] = report.created;
  out["files"] = std::move(files);
  out["log"] = valid_utf8(report.log);
  out["redaction_log"] = valid_utf8(report.redaction_log);
  out["pages"] = report.pages;
  if (report.verification) out["verification"] = to_json(*report.verification);
  if (report.load_files) out["load_files"] = to_json(*report.load_files);
  if (report.reference_list) out["reference_list"] = valid_utf8(*report.reference_list);
  if (report.privilege_log) out["privilege_log"] = valid_utf8(*report.privilege_log);
  if (report.summary) out["summary"] = to_json(*report.summary);
  return out;
}

// The order of the assignments gives the key order in the saved file. The history is written at
// whatever length it has; kHistoryLimit is applied here only on reading.
Json to_json(const State& state) {
  Json history = Json::array();
  for (const Report& report : state.history) history.push_back(to_json(report));
  Json out = Json::object();
  out["install_id"] = state.install_id;
  out["telemetry"] = state.telemetry;
  // Unset is written as an explicit null, so the key is present in each saved state.
  out["output_root"] = state.output_root ? Json(valid_utf8(*state.output_root)) : Json(nullptr);
  out["history"] = std::move(history);
  if (!state.reason_codes.empty()) out["reason_codes"] = to_json(state.reason_codes);
  return out;
}

Json to_json(const std::vector<produce::Reason>& reasons) {
  Json out = Json::array();
  for (const produce::Reason& reason : reasons) {
    Json entry = Json::object();
    entry["code"] = reason.code;
    entry["description"] = reason.description;
    entry["privilege"] = reason.privilege;
    out.push_back(std::move(entry));
  }
  return out;
}

// All or nothing: one malformed entry fails the call, and check_own_reasons sees the list only
// after every entry has been read.
Result<std::vector<produce::Reason>> reasons_from_json(const Json& value) {
  if (!value.is_array()) {
    return fail("reason codes: expected an array, found " + describe_json_value(value));
  }
  std::vector<produce::Reason> reasons;
  for (const Json& entry : value) {
    FieldReader fields(entry, "reason code");
    produce::Reason reason;
    reason.code = fields.string("code");
    reason.description = fields.string("description");
    // An absent `privilege` keeps the default of produce::Reason, while one that is present must
    // be a boolean.
    if (entry.is_object() && entry.contains("privilege")) {
      reason.privilege = fields.boolean("privilege");
    }
    if (!fields.ok()) return fail(fields.error());
    reasons.push_back(std::move(reason));
  }
  if (auto valid = produce::check_own_reasons(reasons); !valid) return fail(valid.error());
  return reasons;
}

// The version and the detection kinds are not part of Settings; they come from the build and are
// added for the page.
Json to_json(const Settings& settings) {
  Json kinds = Json::array();
  for (auto kind : detect::kKinds) kinds.push_back(std::string(kind));
  Json out = Json::object();
  out["telemetry"] = settings.telemetry;
  out["telemetry_configured"] = settings.telemetry_configured;
  out["version"] = QUILLMARCH_VERSION;
  out["kinds"] = std::move(kinds);
  return out;
}

Result<Report> report_from_json(const Json& value) {
  FieldReader fields(value, "report");
  Report report;
  report.folder = fields.string_or("folder", "");
  report.created = fields.string_or("created", "");
  if (const Json* files = fields.member("files")) {
    if (!files->is_array()) {
      fields.fail_with("report `files`: expected an array, found " + describe_json_value(*files));
    } else {
      // A bad file does not stop this loop. Its error stays in `fields`, and the check at the end
      // refuses the whole report.
      for (const Json& file : *files) report.files.push_back(out_file_from(file, fields));
    }
  }
  report.log = fields.string("log");
  report.redaction_log = fields.string("redaction_log");
  report.pages = fields.u32("pages");
  // Asking for the member first would make its absence an error, and older reports have no
  // verification. The same test guards the other parts that may be missing.
  if (value.is_object() && value.contains("verification")) {
    if (const Json* verification = fields.member("verification")) {
      report.verification = verification_from(*verification, fields);
    }
  }
  if (value.is_object() && value.contains("load_files")) {
    if (const Json* load_files = fields.member("load_files")) {
      report.load_files = load_files_from(*load_files, fields);
    }
  }
  report.reference_list = fields.nullable_string("reference_list");
  if (value.is_object() && value.contains("privilege_log")) {
    report.privilege_log = fields.string("privilege_log");
  }
  if (value.is_object() && value.contains("summary")) {
    if (const Json* summary = fields.member("summary")) {
      report.summary = summary_from(*summary, fields);
    }
  }
  if (!fields.ok()) return fail(fields.error());
  return report;
}

Result<State> state_from_json(const Json& value) {
  FieldReader fields(value, "state");
  State state;
  state.install_id = fields.string("install_id");
  state.telemetry = fields.boolean("telemetry");
  state.output_root = fields.nullable_string("output_root");
  // This check looks only at the text of the path, not at the disk. A stored "productions" is
  // relative and becomes unset, while an absolute folder that does not exist at the moment is
  // kept.
  if (state.output_root && !check_output_folder(*state.output_root)) state.output_root.reset();
  // Absent means empty; null is a wrong type like any other.
  bool has_history = value.is_object() && value.contains("history");
  if (const Json* history = has_history ? fields.member("history") : nullptr) {
    if (!history->is_array()) {
      fields.fail_with("state `history`: expected an array, found " +
                       describe_json_value(*history));
    } else {
      for (const Json& entry : *history) {
        // Tested before the entry is read: of 201 entries the last is never examined, so an error
        // in it cannot fail the state. As the newest come first, the oldest are the ones left out.
        if (state.history.size() == kHistoryLimit) break;
        auto report = report_from_json(entry);
        if (!report) {
          // One unreadable report fails the entire state; load_state then treats the file as
          // unusable.
          fields.fail_with(report.error());
          break;
        }
        state.history.push_back(std::move(*report));
      }
    }
  }
  // A state saved before reason codes existed has none; codes that cannot
  // be read are dropped rather than costing the whole history.
  if (value.is_object() && value.contains("reason_codes")) {
    // The list is taken whole or not at all: a single invalid code leaves `reason_codes` empty,
    // and the error is not passed to `fields`.
    if (auto reasons = reasons_from_json(value.at("reason_codes"))) {
      state.reason_codes = std::move(*reasons);
    }
  }
  if (!fields.ok()) return fail(fields.error());
  return state;
}

}  // namespace qm::state
