/*
 * Writes a finished document to the folder and describes the result. write_produced_bytes runs
 * first and returns the path, the fingerprint and what the source says of itself;
 * describe_produced then splits these between the report's OutFile and the ExpectedFile that
 * verification compares with the disk.
 */
#include "produce/produced_document.h"

#include <algorithm>

#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/new_file.h"
#include "produce/withholding.h"
#include "scrub/scrub.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// Redactions on pages that exist and are produced.
std::uint32_t applied_redactions(const JobDoc& doc, int pages) {
  // Withholding the document drops all its redactions, so verification must expect none.
  if (doc.withhold) return 0;
  return static_cast<std::uint32_t>(std::ranges::count_if(doc.redactions, [&](const Redaction& r) {
    return r.page < pages && withheld_page(doc, r.page) == nullptr;
  }));
}

// The produced pages that stand in for withheld content.
std::vector<int> slip_sheet_pages(const JobDoc& doc, int pages) {
  // A document withheld whole has its slip sheet at page index 0.
  if (doc.withhold) return {0};
  std::vector<int> slips;
  for (const WithheldPage& page : doc.withheld_pages) {
    if (page.page < pages) slips.push_back(page.page);
  }
  std::ranges::sort(slips);
  return slips;
}

// The source's author, creator and title; none when they cannot be read,
// as from a source only the engine's repairs can open.
std::vector<std::string> source_info_strings(const JobDoc& doc) {
  auto strings = scrub::info_strings(doc.path);
  return strings ? std::move(*strings) : std::vector<std::string>{};
}

}  // namespace

// The fingerprint is taken from the bytes in memory, not read back from the file, so a later check
// can reveal damage on the disk.
Result<WrittenDocument> write_produced_bytes(std::string scrubbed,
                                             const std::filesystem::path& folder,
                                             const std::string& name, const JobDoc& doc) {
  auto path = write_new_file(folder, sanitize_file_name(name), "pdf", scrubbed);
  if (!path) {
    return fail("Cannot write " + valid_utf8(path.error().path.string()) + ": " +
                path.error().reason);
  }
  WrittenDocument written{std::move(*path), sha256_hex(scrubbed), source_info_strings(doc)};
  // A source only the engine's repairs can open has no details to offer.
  if (auto details = scrub::document_details(doc.path)) {
    // Without details both stay empty; the document is still produced.
    written.author = std::move(details->author);
    written.date = std::move(details->date);
  }
  return written;
}

ProducedDocument describe_produced(const Job& job, const JobDoc& doc, int source_pages,
                                   std::uint64_t first_number, WrittenDocument written,
                                   std::vector<std::pair<int, RedactedPage>> hidden) {
  int pages = produced_pages(doc, source_pages);
  // One past the last number used: three pages from 100 give 103, so the last label is for 102.
  // With no pages, the last label below falls back to the first.
  std::uint64_t next_number = first_number + static_cast<std::uint64_t>(std::max(pages, 0));
  state::OutFile file;
  file.source = doc.path;
  file.output = valid_utf8(written.path.string());
  file.first = bates_label(job.bates, first_number);
  file.last = bates_label(job.bates, std::max(next_number - 1, first_number));
  file.pages = static_cast<std::uint32_t>(pages);
  file.redactions = static_cast<std::uint32_t>(doc.redactions.size());
  // Copied, as the report and the expectation each need it; the path's text is likewise taken
  // before the moves below empty `written`.
  file.sha256 = written.sha256;

  ExpectedFile expected;
  expected.path = std::move(written.path);
  expected.sha256 = std::move(written.sha256);
  expected.pages = pages;
  expected.redactions = applied_redactions(doc, source_pages);
  // Both this and the redaction count take the source's page count, since their page indexes refer
  // to the source.
  expected.slip_sheets = slip_sheet_pages(doc, source_pages);
  expected.source_strings = std::move(written.source_strings);
  expected.redacted_pages = std::move(hidden);
  return ProducedDocument{std::move(file), std::move(expected)};
}

}  // namespace qm::produce
