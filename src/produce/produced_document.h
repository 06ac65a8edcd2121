#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "produce/job.h"
#include "produce/redacted_text.h"
#include "produce/verification.h"
#include "state/records.h"
#include "util/result.h"

namespace qm::produce {

// A produced PDF as written into the production's folder.
struct WrittenDocument {
  std::filesystem::path path;
  std::string sha256;
  // The source's author, creator and title, which the file must not carry.
  std::vector<std::string> source_strings;
  // The source's author and creation date, for the privilege log.
  std::string author{};
  std::string date{};
};

// Writes bytes already scrubbed as a new file `name`.pdf in the folder and
// fingerprints them. Failures name the source file.
Result<WrittenDocument> write_produced_bytes(std::string scrubbed,
                                             const std::filesystem::path& folder,
                                             const std::string& name, const JobDoc& doc);

// A produced document's entry in the report, and what its file must hold.
struct ProducedDocument {
  state::OutFile file;
  ExpectedFile expected;
};

// What the report and the check say of a document of `source_pages` pages
// whose produced pages were numbered from `first_number`.
ProducedDocument describe_produced(const Job& job, const JobDoc& doc, int source_pages,
                                   std::uint64_t first_number, WrittenDocument written,
                                   std::vector<std::pair<int, RedactedPage>> hidden);

}  // namespace qm::produce
