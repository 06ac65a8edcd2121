#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document.h"
#include "produce/job.h"
#include "produce/output_document.h"
#include "produce/production_plan.h"
#include "produce/redacted_text.h"
#include "util/result.h"

namespace qm::produce {

// One source document as its pages are built.
struct BatchSource {
  const JobDoc& doc;
  const pdf::Document& document;
  std::string name;  // the file's name, for the redaction log and for messages
};

// Told after each page of a batch is built: its index in the source and
// what the user should know of it (mostly nothing).
using PageBuilt = std::function<void(int index, std::string note)>;

// Pages of one document, built: flattened where redacted, otherwise
// copied; stamped and finished, with their searchable text.
struct Batch {
  OutputDocument document;
  std::string log_rows;  // the redaction log's lines for these pages
  // What each flattened page hides, by source page index.
  std::vector<std::pair<int, RedactedPage>> hidden{};
};

// Builds source pages `pages` into a new document, numbering the first
// `first_number`. Every failure names the file and the page ("{file},
// page {n}: …"); a stop request ends the work before the next page with
// kCancelledMessage.
Result<Batch> build_batch(const Job& job, const BatchSource& source, PageRange pages,
                          std::uint64_t first_number, const PageBuilt& page_built,
                          std::stop_token stop);

// "{file name}, page {n}: {what failed}", with a zero-based page index, so
// a failure deep in a long production says where it happened.
std::string page_failure(std::string_view file_name, int index, std::string_view reason);

}  // namespace qm::produce
