#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "produce/job.h"
#include "produce/repeats.h"
#include "produce/sources.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::produce {

// Everything checked before the production's folder exists: the job's
// values, the sources and their fingerprints, the numbering, and each
// document's file name, chosen from the counted pages so that a name that
// must be shortened is known before any page is built.
struct Plan {
  CountedSources counted;
  std::vector<std::string> names;
};

// "Production {date time}", the folder's name before any counter.
std::string production_folder_name(std::chrono::system_clock::time_point started);

// The report's date of the production.
std::string production_created_text(std::chrono::system_clock::time_point started);

// `on_page` hears of each page the check for repeats reads (repeats.h).
Outcome<Plan> plan_production(const Job& job, std::string_view folder_name, std::stop_token stop,
                              const PageRead& on_page = {});

// The plan as engines and the app pass it between them.
Json to_json(const Plan& plan);
Result<Plan> plan_from_json(const Json& value);

// The pages each document takes in the production, in job order: its own,
// or one slip sheet when it is withheld.
std::vector<int> produced_page_counts(const Job& job, const CountedSources& counted);

// Pages [first, end) of one document.
struct PageRange {
  int first = 0;
  int end = 0;
};

// A document's pages cut into consecutive batches, in order. Pages are
// built in batches in a scratch document and then moved into the output
// together: writing a page's content makes the engine walk every object of
// the document the page is in, so building pages in the growing output
// itself would cost time in proportion to the square of the page count,
// and resources the pages of one batch share are copied once. A batch holds
// at most kMaxBatchPages pages; a long document is cut into at least
// kSpreadBatches batches, so that up to four engines share it evenly. The
// cut depends on the page count alone: one engine or several, a document
// is built from the same batches.
inline constexpr int kMaxBatchPages = 32;
inline constexpr int kMinBatchPages = 4;
inline constexpr int kSpreadBatches = 8;
std::vector<PageRange> page_batches(int pages);

}  // namespace qm::produce
