/*
 * Turns the verdicts of checked files into words and totals: the log's CSV text, the message for a
 * failed file and the report's summary. Everything here works from the verdicts alone and touches
 * no file; conclude_verification writes the log text to the folder and passes what that returns to
 * summarise.
 */
#include <cstdio>

#include "produce/logs.h"
#include "produce/verification.h"

namespace qm::produce {
namespace {

// The column order must match the order of the fields array in verification_log; a new column
// needs its value at the same place there.
constexpr const char* kVerificationLogHeader =
    "Produced File,Pages,Redactions,SHA-256 Matches,Annotations,Characters Under Boxes,"
    "Redacted Strings Found,Dark Coverage,Hidden Data,Result\n";

// The least dark share of a burned box; empty when the file has no box to measure.
std::string dark_coverage(const std::optional<double>& darkest) {
  return darkest ? dark_percentage(*darkest) : "";
}

}  // namespace

// Rounds to one decimal, so a share of 0.8996 reads "90.0%" although it is below
// kMinBurnedDarkShare.
std::string dark_percentage(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", share * 100);
  return text;
}

std::string verification_log(std::span<const FileVerdict> verdicts) {
  std::string log = kVerificationLogHeader;
  for (const FileVerdict& verdict : verdicts) {
    const std::string fields[] = {
        verdict.name,
        std::to_string(verdict.pages),
        std::to_string(verdict.redactions),
        verdict.sha256_matches ? "yes" : "no",
        std::to_string(verdict.annotations),
        std::to_string(verdict.under_boxes),
        std::to_string(verdict.strings_found),
        dark_coverage(verdict.darkest_box),
        std::to_string(verdict.hidden_data),
        verdict.failure ? "failed: " + verdict.failure->second : "ok",
    };
    log += csv_row(fields);
  }
  return log;
}

std::string verification_failure_message(const FileVerdict& verdict) {
  std::string what = verdict.failure ? verdict.failure->second : "no check failed";
  return "Verification of " + verdict.name + " failed: " + what +
         ". The folder is kept for inspection; it is not a complete production.";
}

state::Verification summarise(std::span<const FileVerdict> verdicts, std::string log) {
  state::Verification summary;
  // No verdicts at all give ok with zero files; otherwise a single failure turns it false for
  // good.
  summary.ok = true;
  for (const FileVerdict& verdict : verdicts) {
    ++summary.files;
    summary.pages += verdict.pages;
    summary.redactions += verdict.redactions;
    summary.characters += verdict.characters;
    summary.ok = summary.ok && !verdict.failure;
  }
  summary.log = std::move(log);
  return summary;
}

}  // namespace qm::produce
