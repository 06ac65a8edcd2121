#include "produce/pipeline.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "pdf/document.h"
#include "produce/build_page.h"
#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/output_document.h"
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

Result<state::OutFile> produce_document(Run& run, const JobDoc& doc) {
  auto source = pdf::Document::open(doc.path);
  if (!source) return fail(source.error());
  auto output = OutputDocument::create();
  if (!output) return fail(output.error());

  int pages = source->page_count();
  std::string source_name = valid_utf8(final_component(doc.path));
  std::uint64_t first_number = run.next_number;

  for (int index = 0; index < pages; ++index) {
    auto redactions = redactions_of_page(doc, index);
    auto page = build_page(*output, *source, index, redactions, run.dpi);
    if (!page) return fail(page.error());
    std::string label = bates_label(run.job.bates, run.next_number);
    if (run.job.bates.enabled) {
      if (auto stamped = stamp_page(*output, page->get(), run.job.bates, label); !stamped) {
        return fail(stamped.error());
      }
    }
    if (auto finished = finish_page(page->get()); !finished) return fail(finished.error());
    page->reset();

    redaction_log_rows(run.redaction_log, redactions, label, source_name, index + 1);
    ++run.pages_finished;
    run.progress({run.document_index, run.job.docs.size(), run.pages_finished, run.total_pages});
    ++run.next_number;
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
