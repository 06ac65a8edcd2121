#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "produce/reasons.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::state {

// The history keeps the newest productions, up to this many.
inline constexpr std::size_t kHistoryLimit = 200;

// One produced document.
struct OutFile {
  std::string source;
  std::string output;
  std::string first;
  std::string last;
  std::uint32_t pages = 0;
  std::uint32_t redactions = 0;
  std::string sha256;
  // What the production left out of it, in words ("Document withheld (AC),
  // 4 pages"); empty when it was produced whole.
  std::string withheld{};
};

// How often one reason code was used.
struct CodeCount {
  std::string code;
  std::uint32_t redactions = 0;
  std::uint32_t withheld_documents = 0;
  std::uint32_t withheld_pages = 0;  // pages of the sources not produced
};

// What a production produced, redacted and withheld, counted.
struct Summary {
  std::uint32_t documents = 0;  // produced files
  std::uint32_t pages = 0;      // their pages, slip sheets included
  std::uint32_t redacted_documents = 0;
  std::uint32_t redacted_pages = 0;
  std::uint32_t redactions = 0;  // applied
  std::uint32_t withheld_documents = 0;
  std::uint32_t withheld_pages = 0;  // pages of the sources not produced
  std::uint32_t slip_sheets = 0;
  std::vector<CodeCount> codes;  // by code, in the order first used
};

// What a production's check of the files it wrote, read back from the
// disk, examined.
struct Verification {
  std::uint32_t files = 0;
  std::uint32_t pages = 0;
  std::uint32_t redactions = 0;  // applied, on pages that exist
  std::uint64_t characters = 0;  // of text on redacted pages
  bool ok = false;
  std::string log;  // the verification log's path
};

// Where a production's load files for review platforms are: full paths.
struct LoadFiles {
  std::string dat;
  std::string opt;
  std::string text_dir;  // the folder of the documents' text files
};

// One finished production.
struct Report {
  std::string folder;
  std::string created;
  std::vector<OutFile> files;
  std::string log;
  std::string redaction_log;
  std::uint32_t pages = 0;
  // Absent from reports of productions made before files were checked.
  std::optional<Verification> verification{};
  // Present only for productions that wrote load files.
  std::optional<LoadFiles> load_files{};
  // The sealed reference list's full path, outside the production folder;
  // present only for productions that wrote one.
  std::optional<std::string> reference_list{};
  // Present only for productions that withheld something or used a
  // privilege code.
  std::optional<std::string> privilege_log{};
  // Absent from reports of productions made before it was counted.
  std::optional<Summary> summary{};
};

// Everything remembered between runs.
struct State {
  std::string install_id;
  bool telemetry = true;
  std::optional<std::string> output_root{};
  std::vector<Report> history{};  // newest first
  // The user's own reason codes, offered beside the built-in ones.
  std::vector<produce::Reason> reason_codes{};
};

// What the page reads with the settings command.
struct Settings {
  bool telemetry = true;
  // Whether usage counts can be sent at all: with no measurement identifier
  // configured nothing is ever sent, whatever `telemetry` says, and the page
  // must not claim otherwise.
  bool telemetry_configured = false;
};

Json to_json(const OutFile& file);
Json to_json(const Verification& verification);
Json to_json(const LoadFiles& load_files);
Json to_json(const Summary& summary);
Json to_json(const Report& report);
Json to_json(const State& state);
Json to_json(const Settings& settings);

// Paths are written through valid_utf8: a folder or file name may hold any
// bytes, JSON text only UTF-8.

// Strict readers: wrong types and missing required members are errors;
// unknown members are ignored. A report read back may lack `folder` and
// `created`, which then read as "". A state keeps the first kHistoryLimit
// entries of its history, and a stored output root that is not a usable
// output folder (see check_output_folder) reads as unset, so the default
// applies instead of a path that every production would fail on.
Result<Report> report_from_json(const Json& value);
Result<State> state_from_json(const Json& value);

// The user's own reason codes as the state file and the page hold them:
// [{"code", "description", "privilege"}, …]. Reading checks them as a job
// does (check_own_reasons).
Json to_json(const std::vector<produce::Reason>& reasons);
Result<std::vector<produce::Reason>> reasons_from_json(const Json& value);

}  // namespace qm::state
