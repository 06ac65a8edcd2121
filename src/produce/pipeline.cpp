/*
 * Carries a production from plan to finished report. Each document is reopened, built in batches
 * of pages, joined into one output, written, and described twice: once for the report and once as
 * what verification expects to find. One Run passes through all documents by reference and carries
 * the next Bates number, the progress counts and the redaction log rows from one to the next, so
 * documents are produced one at a time in job order. The first error ends the run and travels up
 * as the returned Result.
 */
#include "produce/pipeline.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "produce/copy_page.h"
#include "produce/load_files.h"
#include "produce/logs.h"
#include "produce/output_document.h"
#include "produce/page_batch.h"
#include "produce/produced_document.h"
#include "produce/production_folder.h"
#include "produce/production_plan.h"
#include "produce/sources.h"
#include "produce/verification.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// What producing the documents one after another needs to know about the whole run.
struct Run {
  // These references borrow from run_production's arguments and the folder callback's parameter,
  // so a Run must not outlive that callback.
  const Job& job;
  const ProgressSink& progress;
  std::stop_token stop;
  const FaultInjection& faults;
  const std::filesystem::path& folder;
  std::uint32_t total_pages = 0;
  std::uint32_t pages_finished = 0;
  std::uint64_t next_number = 0;
  std::uint64_t document_index = 0;
  std::string redaction_log = kRedactionLogHeader;
};

// Advances the run's numbers and log as batches succeed, so a failure partway leaves them
// advanced; that is harmless only because the caller then stops the whole run.
Result<ProducedDocument> produce_document(Run& run, const JobDoc& doc, const CountedSource& counted,
                                          const std::string& name) {
  if (run.stop.stop_requested()) return fail(kCancelledMessage);
  auto document = reopen_source(doc, counted);
  if (!document) return fail(document.error());
  BatchSource source{doc, *document, valid_utf8(final_component(doc.path))};
  auto output = OutputDocument::create();
  if (!output) return fail(source.name + ": " + output.error());

  // Kept before the loop moves run.next_number on, as describe_produced needs the number of the
  // document's first page.
  std::uint64_t first_number = run.next_number;
  std::vector<std::pair<int, RedactedPage>> hidden;
  // Counts pages over the whole run, not within the document, so the page index is ignored.
  auto page_built = [&](int, std::string note) {
    ++run.pages_finished;
    run.progress({run.document_index, run.job.docs.size(), run.pages_finished, run.total_pages,
                  std::move(note)});
  };
  for (PageRange pages : page_batches(counted.pages)) {
    auto batch = build_batch(run.job, source, pages, run.next_number, page_built, run.stop);
    if (!batch) return fail(batch.error());
    // The next batch, or the next document, goes on from here: a batch of pages 0 to 50 (end
    // excluded) starting at number 101 leaves 151.
    run.next_number += static_cast<std::uint64_t>(pages.end - pages.first);
    run.redaction_log += batch->log_rows;
    std::ranges::move(batch->hidden, std::back_inserter(hidden));
    // An append concerns the whole batch, so its failure is reported under the batch's first page.
    if (auto appended = append_document(*output, batch->document); !appended) {
      return fail(page_failure(source.name, pages.first, appended.error()));
    }
  }

  auto written = write_produced_document(std::move(*output), run.folder, name, doc, run.faults);
  if (!written) return fail(written.error());
  ++run.document_index;
  return describe_produced(run.job, doc, counted.pages, first_number, std::move(*written),
                           std::move(hidden));
}

// Fills the folder: the documents, the logs, then the check of every file.
Result<state::Report> produce_into(Run& run, const Plan& plan, state::Report report,
                                   const std::function<void()>& alive) {
  std::vector<ExpectedFile> expected;
  for (std::size_t i = 0; i < run.job.docs.size(); ++i) {
    // The plan's sources and names are matched to the job's documents by position, so all three
    // must keep the same order.
    auto produced = produce_document(run, run.job.docs[i], plan.counted.sources[i], plan.names[i]);
    if (!produced) return fail(produced.error());
    report.files.push_back(std::move(produced->file));
    expected.push_back(std::move(produced->expected));
  }
  auto finished = write_logs_and_verify(run.folder, std::move(report), run.redaction_log, expected,
                                        [&](std::span<const ExpectedFile> files) {
                                          return verify_production(files, run.folder, run.stop,
                                                                   [&](std::size_t) {
                                                                     if (alive) alive();
                                                                   });
                                        });
  if (!finished) return finished;
  // Load files come after verification has passed and are built from the finished report.
  if (auto loaded = add_load_files(run.job, run.folder, *finished, run.stop, alive); !loaded) {
    return fail(loaded.error());
  }
  return finished;
}

}  // namespace

Result<state::Report> run_production(const Job& job, const ProgressSink& progress,
                                     std::stop_token stop,
                                     std::chrono::system_clock::time_point started,
                                     const FaultInjection& faults,
                                     const std::function<void()>& alive) {
  std::string folder_name = production_folder_name(started);
  auto plan = plan_production(job, folder_name, stop);
  if (!plan) return fail(plan.error());
  auto total_pages = static_cast<std::uint32_t>(plan->counted.total_pages);
  return produce_in_new_folder(job, folder_name, started, total_pages, stop,
                               [&](const std::filesystem::path& folder, state::Report report) {
                                 Run run{job, progress, stop, faults, folder, total_pages};
                                 // Numbering starts here once; after this only finished batches
                                 // move it.
                                 run.next_number = job.bates.start;
                                 return produce_into(run, *plan, std::move(report), alive);
                               });
}

}  // namespace qm::produce
