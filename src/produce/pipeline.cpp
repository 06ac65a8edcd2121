#include "produce/pipeline.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "pdf/document.h"
#include "produce/copy_page.h"
#include "produce/finish_page.h"
#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/output_document.h"
#include "produce/raster_page.h"
#include "produce/stamp.h"
#include "util/file_write.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

std::string local_time_text(std::chrono::system_clock::time_point at, const char* format) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

// The total page count, opening each source once; the first that cannot be
// opened ends the production.
Result<std::uint32_t> count_pages(const Job& job) {
  std::uint32_t total = 0;
  for (const JobDoc& doc : job.docs) {
    auto source = pdf::Document::open(doc.path);
    if (!source) return fail(source.error());
    total += static_cast<std::uint32_t>(source->page_count());
  }
  return total;
}

// Pages are built in batches of this many in a scratch document and then
// moved into the output together. Writing a page's content makes the engine
// walk every object of the document the page is in, so building pages in
// the growing output itself would cost time in proportion to the square of
// the page count. Resources the pages of one batch share are copied once.
constexpr int kBatchPages = 32;

std::vector<const Redaction*> redactions_of_page(const JobDoc& doc, int page) {
  std::vector<const Redaction*> found;
  for (const Redaction& redaction : doc.redactions) {
    if (redaction.page == page) found.push_back(&redaction);
  }
  return found;
}

// What producing one document needs to know about the whole run.
struct Run {
  const Job& job;
  const ProgressSink& progress;
  std::filesystem::path folder;
  int dpi;
  std::uint32_t total_pages = 0;
  std::uint32_t pages_finished = 0;
  std::uint64_t next_number = 0;
  std::uint64_t document_index = 0;
  std::string redaction_log = kRedactionLogHeader;
};

// One source document and the pages of it that carry redactions.
struct Source {
  const JobDoc& doc;
  const pdf::Document& document;
  std::string name;  // for the redaction log
  std::vector<bool> redacted;
};

// The end of the run of pages without redactions that starts at `first`.
int end_of_copied_run(const Source& source, int first, int end) {
  int last = first;
  while (last < end && !source.redacted[static_cast<std::size_t>(last)]) ++last;
  return last;
}

// Builds source pages [first, end), numbers and logs them, and appends them to the output.
Result<void> produce_batch(Run& run, const Source& source, int first, int end,
                           const OutputDocument& output) {
  auto batch = OutputDocument::create();
  if (!batch) return fail(batch.error());
  int imported_until = first;
  for (int index = first; index < end; ++index) {
    auto redactions = redactions_of_page(source.doc, index);
    auto build = [&]() -> Result<pdf::PageHandle> {
      if (!redactions.empty()) {
        return raster_page(*batch, source.document, index, redactions, run.dpi);
      }
      if (index >= imported_until) {
        imported_until = end_of_copied_run(source, index, end);
        auto imported = import_pages(*batch, source.document, index, imported_until - index);
        if (!imported) return fail(imported.error());
      }
      return flatten_copied_page(*batch, index - first);
    };
    auto page = build();
    if (!page) return fail(page.error());

    std::string label = bates_label(run.job.bates, run.next_number);
    if (run.job.bates.enabled) {
      if (auto stamped = stamp_page(*batch, page->get(), run.job.bates, label); !stamped) {
        return fail(stamped.error());
      }
    }
    if (auto finished = finish_page(page->get()); !finished) return fail(finished.error());
    page->reset();

    redaction_log_rows(run.redaction_log, redactions, label, source.name, index + 1);
    ++run.pages_finished;
    run.progress({run.document_index, run.job.docs.size(), run.pages_finished, run.total_pages});
    ++run.next_number;
  }
  return append_document(output, *batch);
}

Result<state::OutFile> produce_document(Run& run, const JobDoc& doc) {
  auto document = pdf::Document::open(doc.path);
  if (!document) return fail(document.error());
  auto output = OutputDocument::create();
  if (!output) return fail(output.error());

  int pages = document->page_count();
  Source source{doc, *document, valid_utf8(final_component(doc.path)),
                std::vector<bool>(static_cast<std::size_t>(std::max(pages, 0)))};
  for (const Redaction& redaction : doc.redactions) {
    if (redaction.page < pages) source.redacted[redaction.page] = true;
  }

  std::uint64_t first_number = run.next_number;
  for (int first = 0; first < pages; first += kBatchPages) {
    if (auto built =
            produce_batch(run, source, first, std::min(first + kBatchPages, pages), *output);
        !built) {
      return fail(built.error());
    }
  }

  auto bytes = save_output_document(*output);
  if (!bytes) return fail(bytes.error());

  state::OutFile file;
  file.source = doc.path;
  file.first = bates_label(run.job.bates, first_number);
  file.last = bates_label(run.job.bates, std::max(run.next_number - 1, first_number));
  file.pages = static_cast<std::uint32_t>(pages);
  file.redactions = static_cast<std::uint32_t>(doc.redactions.size());

  std::string name = output_name(run.job, doc.path, file.first, file.last, pages);
  auto path = unique_path(run.folder, sanitize_file_name(name), "pdf");
  if (auto written = write_file(path, *bytes); !written) {
    return fail("Cannot write " + valid_utf8(path.string()) + ": " + written.error());
  }
  file.output = valid_utf8(path.string());
  file.sha256 = sha256_hex(*bytes);
  ++run.document_index;
  return file;
}

}  // namespace

Result<state::Report> run_production(const Job& job, const ProgressSink& progress,
                                     std::chrono::system_clock::time_point started) {
  std::string folder_name = "Production " + local_time_text(started, "%Y-%m-%d %H%M");
  auto folder = create_unique_folder(job.out_dir, folder_name);
  if (!folder) return fail(folder.error());

  auto total = count_pages(job);
  if (!total) return fail(total.error());

  Run run{job, progress, *folder, limited_dpi(job.dpi)};
  run.total_pages = *total;
  run.next_number = job.bates.start;

  state::Report report;
  report.folder = valid_utf8(folder->string());
  report.created = local_time_text(started, "%Y-%m-%d %H:%M");
  report.pages = *total;
  for (const JobDoc& doc : job.docs) {
    auto file = produce_document(run, doc);
    if (!file) return fail(file.error());
    report.files.push_back(std::move(*file));
  }

  auto log = write_log(*folder, "Production log", production_log(report.files));
  if (!log) return fail(log.error());
  auto redaction_log = write_log(*folder, "Redaction log", run.redaction_log);
  if (!redaction_log) return fail(redaction_log.error());
  report.log = std::move(*log);
  report.redaction_log = std::move(*redaction_log);
  return report;
}

}  // namespace qm::produce
