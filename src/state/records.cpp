#include "state/records.h"

#include "detect/kinds.h"
#include "state/output_root.h"
#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::state {
namespace {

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
  if (!fields.ok()) parent.fail_with(fields.error());
  return file;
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
  return out;
}

Json to_json(const State& state) {
  Json history = Json::array();
  for (const Report& report : state.history) history.push_back(to_json(report));
  Json out = Json::object();
  out["install_id"] = state.install_id;
  out["telemetry"] = state.telemetry;
  out["output_root"] = state.output_root ? Json(valid_utf8(*state.output_root)) : Json(nullptr);
  out["history"] = std::move(history);
  return out;
}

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
      for (const Json& file : *files) report.files.push_back(out_file_from(file, fields));
    }
  }
  report.log = fields.string("log");
  report.redaction_log = fields.string("redaction_log");
  report.pages = fields.u32("pages");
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
  if (!fields.ok()) return fail(fields.error());
  return report;
}

Result<State> state_from_json(const Json& value) {
  FieldReader fields(value, "state");
  State state;
  state.install_id = fields.string("install_id");
  state.telemetry = fields.boolean("telemetry");
  state.output_root = fields.nullable_string("output_root");
  if (state.output_root && !check_output_folder(*state.output_root)) state.output_root.reset();
  // Absent means empty; null is a wrong type like any other.
  bool has_history = value.is_object() && value.contains("history");
  if (const Json* history = has_history ? fields.member("history") : nullptr) {
    if (!history->is_array()) {
      fields.fail_with("state `history`: expected an array, found " +
                       describe_json_value(*history));
    } else {
      for (const Json& entry : *history) {
        if (state.history.size() == kHistoryLimit) break;
        auto report = report_from_json(entry);
        if (!report) {
          fields.fail_with(report.error());
          break;
        }
        state.history.push_back(std::move(*report));
      }
    }
  }
  if (!fields.ok()) return fail(fields.error());
  return state;
}

}  // namespace qm::state
