#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fingerprint.h"
#include "produce/job.h"
#include "state/records.h"
#include "util/result.h"

namespace qm::produce {

inline constexpr const char* kRedactionLogHeader =
    "Bates Number,Source File,Source Page,Reason,Description,Note,Kept Visible\n";

// The reason of a redaction without a label: a box that leaves what court
// filings allow readable says so.
inline constexpr const char* kUnlabelledReason = "Redacted";
inline constexpr const char* kCourtRuleReason = "Redacted (court rule)";

// One CSV line: a field that begins with =, +, -, @, a tab or a carriage
// return gets a leading ' so a spreadsheet shows it as text instead of
// running it as a formula; then a field holding a comma, a double quote or
// a line feed is quoted with its quotes doubled; fields joined by ",",
// ended by "\n".
std::string csv_row(std::span<const std::string> fields);

// Appends one redaction-log line per redaction of a page; `note` says what
// the reader must know of the page, such as a page left without searchable
// text, and is mostly empty. A label that is a reason code, built in or one
// of `own_reasons`, is described by the code's description.
void redaction_log_rows(std::string& log, std::span<const Redaction* const> redactions,
                        std::string_view label, std::string_view source_name, int page_number,
                        std::string_view note = {}, std::span<const Reason> own_reasons = {});

// The whole production log: its header, then one line per produced file.
std::string production_log(std::span<const state::OutFile> files);

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
using pdf::sha256_hex;

// Writes the log as a new file "{title}.csv" in the folder (with a counter
// when taken), complete or not at all, and answers its path. The error is
// the system's description alone.
Result<std::string> write_log(const std::filesystem::path& folder, std::string_view title,
                              std::string_view text);

}  // namespace qm::produce
