/*
 * Builds the redaction log and the production log as CSV text and writes a finished log to disk.
 * Both kinds of row go through csv_row, the one place where fields are escaped. redaction_log_rows
 * appends to a string the caller keeps across pages and adds no header, while production_log
 * returns header and rows together. Fields are matched to columns by position alone, so a change
 * to either array needs the same change in its header.
 */
#include "produce/logs.h"

#include "produce/new_file.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// RFC 4180: a field holding a separator, a quote or either half of a line
// break is quoted; a lone CR left bare ends the row for most readers.
bool needs_quotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// The characters a spreadsheet reads as the start of a formula.
bool looks_like_formula(std::string_view field) {
  return !field.empty() &&
         std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

std::string file_name_of(std::string_view path) {
  return valid_utf8(final_component(path));
}

}  // namespace

// An empty field still takes its place between commas: "a", "" and "b" give a,,b.
std::string csv_row(std::span<const std::string> fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1". Only the first character counts, so -5 gets one too and 3-5 does not.
    std::string field = looks_like_formula(fields[i]) ? "'" + fields[i] : fields[i];
    if (!needs_quotes(field)) {
      line += field;
      continue;
    }
    line += '"';
    for (char c : field) {
      // An inner quote is written twice: a"b comes out as "a""b".
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  line += '\n';
  return line;
}

void redaction_log_rows(std::string& log, std::span<const Redaction* const> redactions,
                        std::string_view label, std::string_view source_name, int page_number,
                        std::string_view note, std::span<const Reason> own_reasons) {
  for (const Redaction* redaction : redactions) {
    std::string shown = redaction->label;
    // An unlabelled box that keeps something visible reads as the court-rule reason, one that
    // keeps nothing as plain "Redacted".
    if (shown.empty()) shown = redaction->kept.empty() ? kUnlabelledReason : kCourtRuleReason;
    auto reason = find_reason(own_reasons, redaction->label);
    const std::string fields[] = {std::string(label),
                                  std::string(source_name),
                                  std::to_string(page_number),
                                  std::move(shown),
                                  reason ? reason->description : std::string(),
                                  std::string(note),
                                  redaction->kept};
    log += csv_row(fields);
  }
}

std::string production_log(std::span<const state::OutFile> files) {
  std::string log =
      "Bates Begin,Bates End,Pages,Redactions,Source File,Produced File,SHA-256,Withheld\n";
  for (const state::OutFile& file : files) {
    const std::string fields[] = {file.first,
                                  file.last,
                                  std::to_string(file.pages),
                                  std::to_string(file.redactions),
                                  file_name_of(file.source),
                                  file_name_of(file.output),
                                  file.sha256,
                                  file.withheld};
    log += csv_row(fields);
  }
  return log;
}

Result<std::string> write_log(const std::filesystem::path& folder, std::string_view title,
                              std::string_view text) {
  auto path = write_new_file(folder, title, "csv", text);
  // The path in the failure is dropped here, so a caller that wants to name the file must add it.
  if (!path) return fail(path.error().reason);
  return valid_utf8(path->string());
}

}  // namespace qm::produce
