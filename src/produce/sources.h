#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "pdf/document.h"
#include "produce/job.h"
#include "util/error.h"
#include "util/result.h"
#include "wire/contract.h"

namespace qm::produce {

// What the counting pass learned of one source document.
struct CountedSource {
  std::string sha256;  // of the bytes that were counted
  int pages = 0;
};

struct CountedSources {
  std::vector<CountedSource> sources;  // one per document, in job order
  std::uint64_t total_pages = 0;
};

inline constexpr const char* kCancelledMessage = wire::kCancelledMessage.data();

// Reads each source once, checks its bytes against the fingerprint the job
// carries for it, and counts its pages. Only one source is held in memory
// at a time. The first source that cannot be read or opened, or that
// changed since it was opened for review, ends the count with its message.
// The failure names the document by its place in the job and its path.
Outcome<CountedSources> count_sources(const Job& job, std::stop_token stop);

// Reads the source again and opens it from its bytes, provided they are the
// bytes that were counted; otherwise fails with the changed-source message,
// so the pages produced always match the count and the review.
Outcome<pdf::Document> reopen_source(const JobDoc& doc, const CountedSource& counted);

}  // namespace qm::produce
