/*
 * Checks a whole job before anything is built and settles what each produced file will be called.
 * plan_production reads the sources once for their page counts, and the later checks and the names
 * rest on those counts, so counting comes before them. The first failure ends the planning, and
 * where one document is at fault the error carries its index and path. A finished plan can go to
 * another process as JSON and is checked again when read back.
 */
#include "produce/production_plan.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "produce/job_limits.h"
#include "produce/naming.h"
#include "produce/repeats.h"
#include "produce/withholding.h"
#include "util/json_fields.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// Uses the time zone of the machine it runs on. strftime returns 0 when the text does not fit the
// 64 bytes, which would give an empty string.
std::string local_time_text(std::chrono::system_clock::time_point at, const char* format) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

// Gives one name per document, in job order. counted.sources is indexed by the document's place
// without a check, so it must hold an entry for each document.
Result<std::vector<std::string>> plan_names(const Job& job, const CountedSources& counted,
                                            std::string_view folder_name) {
  auto budget = output_name_budget(job.out_dir, folder_name);
  if (!budget) return fail(budget.error());
  std::vector<std::string> names;
  std::uint64_t next = job.bates.start;
  for (std::size_t i = 0; i < job.docs.size(); ++i) {
    // With a start of 100, a document of 3 pages gets 100 to 102 and the next one begins at 103. A
    // document of no pages gets last equal to next, since subtracting 1 would give a number before
    // its own, or wrap around at 0.
    int pages = produced_pages(job.docs[i], counted.sources[i].pages);
    std::uint64_t last = pages > 0 ? next + static_cast<std::uint64_t>(pages) - 1 : next;
    // A withheld document's own name may say what is privileged about it,
    // so its slip sheet is named after its Bates number or its place.
    bool by_bates = job.bates.enabled && job.name_by_bates;
    names.push_back(job.docs[i].withhold && !by_bates
                        ? withheld_document_name(i)
                        : output_name(job, job.docs[i].path, next, last, pages, *budget));
    next += static_cast<std::uint64_t>(pages);
  }
  return names;
}

std::string page_count_text(int pages) {
  return std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

// A redaction on a page the document does not have was drawn on another
// file, or on this one before it changed: producing without it would leave
// unredacted whatever it was meant to cover.
Outcome<void> check_redaction_pages(const Job& job, const CountedSources& counted) {
  for (std::size_t i = 0; i < job.docs.size(); ++i) {
    int pages = counted.sources[i].pages;
    for (const Redaction& redaction : job.docs[i].redactions) {
      // Redaction pages count from 0: in a document of 3 pages, 0 to 2 pass and 3 is refused. The
      // message tells the user page 4, while error.page keeps the index 3.
      if (redaction.page < pages) continue;
      Error error(ErrorKind::InvalidArgument, valid_utf8(final_component(job.docs[i].path)) +
                                                  ": page " + std::to_string(redaction.page + 1) +
                                                  " has no redaction target; the document has " +
                                                  page_count_text(pages));
      error.doc = static_cast<std::uint32_t>(i);
      error.path = job.docs[i].path;
      error.page = redaction.page;
      return failure(std::move(error));
    }
  }
  return {};
}

}  // namespace

// The time has no colon, 14:05 being written 1405, and no seconds, so two productions started in
// the same minute get the same text here.
std::string production_folder_name(std::chrono::system_clock::time_point started) {
  return "Production " + local_time_text(started, "%Y-%m-%d %H%M");
}

std::string production_created_text(std::chrono::system_clock::time_point started) {
  return local_time_text(started, "%Y-%m-%d %H:%M");
}

Outcome<Plan> plan_production(const Job& job, std::string_view folder_name, std::stop_token stop,
                              const PageRead& on_page) {
  if (auto valid = check_job(job); !valid)
    return failure(ErrorKind::InvalidArgument, valid.error());
  auto counted = QM_TRY(count_sources(job, stop));
  for (std::size_t i = 0; i < job.docs.size(); ++i) {
    if (auto inside = check_withheld_pages(job.docs[i], counted.sources[i].pages); !inside) {
      Error error(ErrorKind::InvalidArgument, inside.error());
      error.doc = static_cast<std::uint32_t>(i);
      error.path = job.docs[i].path;
      return failure(std::move(error));
    }
  }
  // Summed in 64 bits, as the int counts of many documents could overflow an int together. This
  // total counts a withheld document's one slip sheet, while counted.total_pages below is about
  // the sources' own pages.
  std::uint64_t produced_total = 0;
  for (int pages : produced_page_counts(job, counted)) {
    produced_total += static_cast<std::uint64_t>(pages);
  }
  if (counted.total_pages > std::numeric_limits<std::uint32_t>::max()) {
    return fail("The documents have more than " +
                std::to_string(std::numeric_limits<std::uint32_t>::max()) +
                " pages together, more than one production can hold.");
  }
  if (auto numbered = check_numbering(job.bates, produced_total); !numbered) {
    return failure(ErrorKind::InvalidArgument, numbered.error());
  }
  QM_TRY(check_redaction_pages(job, counted));
  // The job can waive this check. It has an error kind of its own, so a caller can tell it from an
  // invalid job, and it is the part of planning that reports pages through on_page.
  if (!job.allow_unredacted_repeats) {
    auto repeats = QM_TRY(find_unredacted_repeats(job, counted, stop, on_page));
    if (!repeats.empty()) {
      return failure(ErrorKind::UnredactedRepeats, repeats_message(job, repeats));
    }
  }
  // Must come before the return, which moves counted into the plan.
  auto names = plan_names(job, counted, folder_name);
  if (!names) return fail(names.error());
  return Plan{std::move(counted), std::move(*names)};
}

// The total of pages is not written: plan_from_json adds it up again from the sources.
Json to_json(const Plan& plan) {
  Json sources = Json::array();
  for (const CountedSource& source : plan.counted.sources) {
    sources.push_back({{"sha256", source.sha256}, {"pages", source.pages}});
  }
  return {{"sources", std::move(sources)}, {"names", plan.names}};
}

Result<Plan> plan_from_json(const Json& value) {
  FieldReader fields(value, "plan");
  Plan plan;
  if (const Json* sources = fields.array("sources")) {
    for (const Json& source : *sources) {
      FieldReader read(source, "source");
      std::string sha256 = read.string("sha256");
      std::uint32_t pages = read.u32("pages");
      if (!read.ok()) return fail(read.error());
      // The count travels as 32 unsigned bits but is kept as an int, so anything above the int's
      // maximum is refused before the cast.
      if (pages > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        return fail("plan: a source with more pages than a document can have");
      }
      plan.counted.sources.push_back({std::move(sha256), static_cast<int>(pages)});
      plan.counted.total_pages += pages;
    }
  }
  if (const Json* names = fields.array("names")) {
    for (const Json& name : *names) {
      if (!name.is_string()) return fail("plan `names`: expected strings");
      plan.names.push_back(name.get<std::string>());
    }
  }
  if (!fields.ok()) return fail(fields.error());
  // Names and sources are matched by position, so lists of different lengths cannot be paired.
  if (plan.names.size() != plan.counted.sources.size()) {
    return fail("plan: a name for each source expected");
  }
  return plan;
}

// Stops at the shorter of the two lists, so a missing source shortens the result.
std::vector<int> produced_page_counts(const Job& job, const CountedSources& counted) {
  std::vector<int> pages;
  for (std::size_t i = 0; i < job.docs.size() && i < counted.sources.size(); ++i) {
    pages.push_back(produced_pages(job.docs[i], counted.sources[i].pages));
  }
  return pages;
}

// For 100 pages, 100 / 8 gives a step of 12: eight batches of 12 and a ninth of 4. For 10 pages
// the step is raised from 1 to 4, giving [0,4), [4,8) and [8,10). For 1000 pages it is lowered
// from 125 to 32. No pages give no batches.
std::vector<PageRange> page_batches(int pages) {
  std::int64_t spread = std::int64_t{pages} / kSpreadBatches;
  // The lower bound also keeps the step from being 0 for a document of fewer than 8 pages, which
  // would make the loop below endless.
  int step = static_cast<int>(std::clamp<std::int64_t>(spread, kMinBatchPages, kMaxBatchPages));
  std::vector<PageRange> batches;
  for (int first = 0; first < pages; first += step) {
    batches.push_back({first, std::min(first + step, pages)});
  }
  return batches;
}

}  // namespace qm::produce
