#include "produce/produced_document.h"

#include <algorithm>

#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/new_file.h"
#include "scrub/scrub.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

std::uint32_t applied_redactions(const JobDoc& doc, int pages) {
  return static_cast<std::uint32_t>(std::ranges::count_if(
      doc.redactions, [&](const Redaction& redaction) { return redaction.page < pages; }));
}

// The source's author, creator and title; none when they cannot be read,
// as from a source only the engine's repairs can open.
std::vector<std::string> source_info_strings(const JobDoc& doc) {
  auto strings = scrub::info_strings(doc.path);
  return strings ? std::move(*strings) : std::vector<std::string>{};
}

}  // namespace

Result<WrittenDocument> write_produced_bytes(std::string scrubbed,
                                             const std::filesystem::path& folder,
                                             const std::string& name, const JobDoc& doc) {
  auto path = write_new_file(folder, sanitize_file_name(name), "pdf", scrubbed);
  if (!path) {
    return fail("Cannot write " + valid_utf8(path.error().path.string()) + ": " +
                path.error().reason);
  }
  return WrittenDocument{std::move(*path), sha256_hex(scrubbed), source_info_strings(doc)};
}

ProducedDocument describe_produced(const Job& job, const JobDoc& doc, int pages,
                                   std::uint64_t first_number, WrittenDocument written,
                                   std::vector<std::pair<int, RedactedPage>> hidden) {
  std::uint64_t next_number = first_number + static_cast<std::uint64_t>(std::max(pages, 0));
  state::OutFile file;
  file.source = doc.path;
  file.output = valid_utf8(written.path.string());
  file.first = bates_label(job.bates, first_number);
  file.last = bates_label(job.bates, std::max(next_number - 1, first_number));
  file.pages = static_cast<std::uint32_t>(pages);
  file.redactions = static_cast<std::uint32_t>(doc.redactions.size());
  file.sha256 = written.sha256;

  ExpectedFile expected;
  expected.path = std::move(written.path);
  expected.sha256 = std::move(written.sha256);
  expected.pages = pages;
  expected.redactions = applied_redactions(doc, pages);
  expected.source_strings = std::move(written.source_strings);
  expected.redacted_pages = std::move(hidden);
  return ProducedDocument{std::move(file), std::move(expected)};
}

}  // namespace qm::produce
