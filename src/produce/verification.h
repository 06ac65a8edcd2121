#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "produce/redacted_text.h"
#include "state/records.h"

// The production's check of its own files: each produced PDF is read back
// from the disk once, fingerprinted, opened from those same bytes, and
// held against what building it promised.
namespace qm::produce {

// What one produced file must hold, gathered while it was built.
struct ExpectedFile {
  std::filesystem::path path;
  std::string sha256;            // as the production log gives it
  int pages = 0;                 // the pages it takes: its source's, or one slip sheet
  std::uint32_t redactions = 0;  // applied, on pages that exist
  // The source's author, creator and title, which must not ride along.
  std::vector<std::string> source_strings;
  std::vector<std::pair<int, RedactedPage>> redacted_pages;  // by page index
  // The pages that stand in for withheld content, in order: they have no
  // source text to check, but their file is fingerprinted and searched for
  // hidden data like any other.
  std::vector<int> slip_sheets{};
};

// A burned box passes when at least this share of it renders dark at 72
// dpi, its label left out.
inline constexpr double kMinBurnedDarkShare = 0.9;

// The checks, in the order a failure is reported.
enum class Check {
  Readable,
  Fingerprint,
  PageCount,
  Annotations,
  InteractiveContent,
  TextUnderBoxes,
  RedactedStrings,
  DarkBoxes,
  SlipSheets,
  HiddenData,
};

// What the check of one file found.
struct FileVerdict {
  std::string name;  // the file's name
  std::uint32_t pages = 0;
  std::uint32_t redactions = 0;
  bool sha256_matches = false;
  int annotations = 0;
  std::uint64_t characters = 0;  // of text on redacted pages
  std::uint64_t under_boxes = 0;
  std::uint64_t strings_found = 0;
  std::optional<double> darkest_box;  // the least dark share of a burned box
  std::size_t hidden_data = 0;
  // The first check that failed and what it found, in words that never
  // repeat redacted text; nothing when every check passed.
  std::optional<std::pair<Check, std::string>> failure;
};

// Told of each page as it is checked: a sign of life through a long check.
using PageChecked = std::function<void()>;

// The share of a file's check that one process runs: its pages [first,
// end), and in one part of every file the checks of the file as a whole.
// Every part reads and fingerprints the bytes it checks itself, so no part
// vouches for bytes it did not read.
struct CheckPart {
  int first = 0;
  int end = std::numeric_limits<int>::max();
  bool whole_file = true;
};

// A part is worth its own reading of the file from about this many
// redacted pages on: reading and fingerprinting the file again costs
// about what checking a dozen or two of them does.
inline constexpr std::size_t kRedactedPagesPerCheckPart = 40;

// Splits the check of `file` into at most `most` parts, in page order,
// with about as many redacted pages each and never fewer than
// kRedactedPagesPerCheckPart; the first part checks the whole file.
std::vector<CheckPart> split_check(const ExpectedFile& file, std::size_t most);

// Runs every check of `part` on the file; a check that cannot run (the
// file is gone, cannot be opened) fails.
// A stop request ends the check before its next page; the verdict is then
// incomplete and must not be used.
FileVerdict verify_file(const ExpectedFile& expected, const PageChecked& page_checked = {},
                        const CheckPart& part = {}, std::stop_token stop = {});

// A file's verdict from the verdicts of its parts, given in page order:
// what checking it in one part finds.
FileVerdict join_verdicts(std::span<const FileVerdict> parts);

// A share of dark pixels as the log and messages give it: "99.6%".
std::string dark_percentage(double share);

// The whole verification log: a header, then one line per file.
std::string verification_log(std::span<const FileVerdict> verdicts);

// The production's message for a failed file: which file, which check.
std::string verification_failure_message(const FileVerdict& verdict);

// The report's summary of the verdicts and the log at `log`.
state::Verification summarise(std::span<const FileVerdict> verdicts, std::string log);

// Writes the verification log of `verdicts` into the folder, a complete
// file or none, whatever was found. Answers the summary; fails with the
// message of the first file that failed a check, or when the log cannot be
// written, with the system's description alone.
Result<state::Verification> conclude_verification(std::span<const FileVerdict> verdicts,
                                                  const std::filesystem::path& folder);

}  // namespace qm::produce
