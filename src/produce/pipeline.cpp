#include "produce/pipeline.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "pdf/document.h"
#include "produce/copy_page.h"
#include "produce/finish_page.h"
#include "produce/flattened_page.h"
#include "produce/incomplete_marker.h"
#include "produce/job_limits.h"
#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/new_file.h"
#include "produce/output_document.h"
#include "produce/redacted_text.h"
#include "produce/sources.h"
#include "produce/stamp.h"
#include "produce/verification.h"
#include "scrub/scrub.h"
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
  std::stop_token stop;
  const FaultInjection& faults;
  const std::function<void()>& alive;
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
  std::string name;  // for the redaction log and for messages
  std::vector<bool> redacted;
  // What each flattened page hides, by page index, as they are built.
  std::vector<std::pair<int, RedactedPage>> hidden{};
};

SearchableText searchable_text(const Job& job) {
  return job.searchable_redacted ? SearchableText::Keep : SearchableText::Off;
}

// "{file name}, page {n}: {what failed}", so a failure deep in a long
// production says where it happened.
std::string page_failure(const Source& source, int index, const std::string& reason) {
  return source.name + ", page " + std::to_string(index + 1) + ": " + reason;
}

std::string document_failure(const std::string& name, const std::string& reason) {
  return name + ": " + reason;
}

std::string lowered_dpi_note(const Source& source, int index, int used, int asked) {
  return page_failure(source, index,
                      "flattened at " + std::to_string(used) + " dpi instead of " +
                          std::to_string(asked) + " dpi, the most a page this large allows");
}

// The end of the run of pages without redactions that starts at `first`.
int end_of_copied_run(const Source& source, int first, int end) {
  int last = first;
  while (last < end && !source.redacted[static_cast<std::size_t>(last)]) ++last;
  return last;
}

// A page built into the batch, the note to send with its progress, and,
// for a flattened page, what it hides and what became of its text.
struct BuiltPage {
  pdf::PageHandle page;
  std::string note;
  std::optional<RedactedPage> hidden{};
  TextLayer layer = TextLayer::Off;
};

// Builds source page `index` into the batch: flattened when redacted,
// otherwise copied, importing the whole run of copied pages it starts.
Result<BuiltPage> build_page(const Run& run, const Source& source, const OutputDocument& batch,
                             pdf::InvisibleText& writer, int index, int first, int end,
                             int& imported_until, std::span<const Redaction* const> redactions) {
  if (!redactions.empty()) {
    auto flattened = flatten_redacted_page(batch, writer, source.document, index, redactions,
                                           run.dpi, searchable_text(run.job));
    if (!flattened) return fail(flattened.error());
    std::string note;
    if (flattened->dpi != run.dpi) {
      note = lowered_dpi_note(source, index, flattened->dpi, run.dpi);
    }
    return BuiltPage{std::move(flattened->page), std::move(note), std::move(flattened->redacted),
                     flattened->layer};
  }
  if (index >= imported_until) {
    imported_until = end_of_copied_run(source, index, end);
    auto imported = import_pages(batch, source.document, index, imported_until - index);
    if (!imported) return fail(imported.error());
  }
  auto page = flatten_copied_page(batch, index - first);
  if (!page) return fail(page.error());
  return BuiltPage{std::move(*page), {}};
}

// Builds source pages [first, end), numbers and logs them, and appends them to the output.
Result<void> produce_batch(Run& run, Source& source, int first, int end,
                           const OutputDocument& output) {
  auto batch = OutputDocument::create();
  if (!batch) return fail(document_failure(source.name, batch.error()));
  // Searchable text is written into the batch, whose pages carry it along.
  pdf::InvisibleText writer(batch->handle());
  int imported_until = first;
  for (int index = first; index < end; ++index) {
    if (run.stop.stop_requested()) return fail(kCancelledMessage);
    auto redactions = redactions_of_page(source.doc, index);
    auto built =
        build_page(run, source, *batch, writer, index, first, end, imported_until, redactions);
    if (!built) return fail(page_failure(source, index, built.error()));

    std::string label = bates_label(run.job.bates, run.next_number);
    if (run.job.bates.enabled) {
      if (auto stamped = stamp_page(*batch, built->page.get(), run.job.bates, label); !stamped) {
        return fail(page_failure(source, index, stamped.error()));
      }
    }
    if (auto finished = finish_page(built->page.get()); !finished) {
      return fail(page_failure(source, index, finished.error()));
    }
    built->page.reset();
    if (built->hidden) source.hidden.emplace_back(index, std::move(*built->hidden));

    redaction_log_rows(run.redaction_log, redactions, label, source.name, index + 1,
                       text_layer_note(built->layer));
    ++run.pages_finished;
    run.progress({run.document_index, run.job.docs.size(), run.pages_finished, run.total_pages,
                  std::move(built->note)});
    ++run.next_number;
  }
  if (auto appended = append_document(output, *batch); !appended) {
    return fail(page_failure(source, first, appended.error()));
  }
  return {};
}

// A produced document's entry in the report, and what its file must hold.
struct ProducedDocument {
  state::OutFile file;
  ExpectedFile expected;
};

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

Result<ProducedDocument> produce_document(Run& run, const JobDoc& doc, const CountedSource& counted,
                                          const std::string& name) {
  if (run.stop.stop_requested()) return fail(kCancelledMessage);
  auto document = reopen_source(doc, counted);
  if (!document) return fail(document.error());
  std::string source_name = valid_utf8(final_component(doc.path));
  auto output = OutputDocument::create();
  if (!output) return fail(document_failure(source_name, output.error()));

  int pages = counted.pages;
  Source source{doc, *document, source_name, std::vector<bool>(static_cast<std::size_t>(pages))};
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

  auto saved = save_output_document(*output);
  if (!saved) return fail(document_failure(source_name, saved.error()));
  // Copied pages bring the objects they use along, and with them whatever
  // the source's authors left inside: the scrubbed bytes are what is written
  // and fingerprinted.
  auto bytes = scrub::scrub_pdf(*saved);
  if (!bytes) return fail(document_failure(source_name, bytes.error()));
  if (run.faults.before_fingerprint) run.faults.before_fingerprint(*bytes);

  auto path = write_new_file(run.folder, sanitize_file_name(name), "pdf", *bytes);
  if (!path) {
    return fail("Cannot write " + valid_utf8(path.error().path.string()) + ": " +
                path.error().reason);
  }
  if (run.faults.after_write) run.faults.after_write(*path);

  state::OutFile file;
  file.source = doc.path;
  file.output = valid_utf8(path->string());
  file.first = bates_label(run.job.bates, first_number);
  file.last = bates_label(run.job.bates, std::max(run.next_number - 1, first_number));
  file.pages = static_cast<std::uint32_t>(pages);
  file.redactions = static_cast<std::uint32_t>(doc.redactions.size());
  file.sha256 = sha256_hex(*bytes);
  ++run.document_index;

  ExpectedFile expected;
  expected.path = *path;
  expected.sha256 = file.sha256;
  expected.pages = pages;
  expected.redactions = applied_redactions(doc, pages);
  expected.source_strings = source_info_strings(doc);
  expected.redacted_pages = std::move(source.hidden);
  return ProducedDocument{std::move(file), std::move(expected)};
}

// Each document's file name, chosen now from the counted pages so a name
// that must be shortened is known before any page is built.
Result<std::vector<std::string>> plan_names(const Job& job, const CountedSources& counted,
                                            std::string_view folder_name) {
  auto budget = output_name_budget(job.out_dir, folder_name);
  if (!budget) return fail(budget.error());
  std::vector<std::string> names;
  std::uint64_t next = job.bates.start;
  for (std::size_t i = 0; i < job.docs.size(); ++i) {
    int pages = counted.sources[i].pages;
    std::uint64_t last = pages > 0 ? next + static_cast<std::uint64_t>(pages) - 1 : next;
    names.push_back(output_name(job, job.docs[i].path, next, last, pages, *budget));
    next += static_cast<std::uint64_t>(pages);
  }
  return names;
}

// Everything checked before the folder exists: the job's values, the
// sources and their fingerprints, the numbering and the names.
struct Plan {
  CountedSources counted;
  std::vector<std::string> names;
};

Result<Plan> plan_production(const Job& job, std::string_view folder_name, std::stop_token stop) {
  if (auto valid = check_job(job); !valid) return fail(valid.error());
  auto counted = count_sources(job, stop);
  if (!counted) return fail(counted.error());
  if (counted->total_pages > std::numeric_limits<std::uint32_t>::max()) {
    return fail("The documents have more than " +
                std::to_string(std::numeric_limits<std::uint32_t>::max()) +
                " pages together, more than one production can hold.");
  }
  if (auto numbered = check_numbering(job.bates, counted->total_pages); !numbered) {
    return fail(numbered.error());
  }
  auto names = plan_names(job, *counted, folder_name);
  if (!names) return fail(names.error());
  return Plan{std::move(*counted), std::move(*names)};
}

// Fills the folder: the documents, the logs, then the check of every file.
Result<state::Report> produce_into(Run& run, const Plan& plan, state::Report report) {
  std::vector<ExpectedFile> expected;
  for (std::size_t i = 0; i < run.job.docs.size(); ++i) {
    auto produced = produce_document(run, run.job.docs[i], plan.counted.sources[i], plan.names[i]);
    if (!produced) return fail(produced.error());
    report.files.push_back(std::move(produced->file));
    expected.push_back(std::move(produced->expected));
  }

  auto log = write_log(run.folder, "Production log", production_log(report.files));
  if (!log) return fail(log.error());
  auto redaction_log = write_log(run.folder, "Redaction log", run.redaction_log);
  if (!redaction_log) return fail(redaction_log.error());
  report.log = std::move(*log);
  report.redaction_log = std::move(*redaction_log);

  auto verification = verify_production(expected, run.folder, run.stop, [&](std::size_t) {
    if (run.alive) run.alive();
  });
  if (!verification) return fail(verification.error());
  report.verification = std::move(*verification);
  return report;
}

}  // namespace

Result<state::Report> run_production(const Job& job, const ProgressSink& progress,
                                     std::stop_token stop,
                                     std::chrono::system_clock::time_point started,
                                     const FaultInjection& faults,
                                     const std::function<void()>& alive) {
  std::string folder_name = "Production " + local_time_text(started, "%Y-%m-%d %H%M");
  auto plan = plan_production(job, folder_name, stop);
  if (!plan) return fail(plan.error());
  if (stop.stop_requested()) return fail(kCancelledMessage);

  auto folder = create_unique_folder(job.out_dir, folder_name);
  if (!folder) return fail(folder.error());
  if (auto marked = place_incomplete_marker(*folder); !marked) return fail(marked.error());

  Run run{job, progress, stop, faults, alive, *folder, limited_dpi(job.dpi)};
  run.total_pages = static_cast<std::uint32_t>(plan->counted.total_pages);
  run.next_number = job.bates.start;

  state::Report report;
  report.folder = valid_utf8(folder->string());
  report.created = local_time_text(started, "%Y-%m-%d %H:%M");
  report.pages = run.total_pages;
  auto produced = produce_into(run, *plan, std::move(report));
  if (!produced) {
    // The marker stays and says why. Should that fail too, the marker's
    // warning and the message still stand.
    std::ignore = record_incomplete_reason(*folder, produced.error());
    return fail(produced.error());
  }
  if (auto finished = remove_incomplete_marker(*folder); !finished) return fail(finished.error());
  return produced;
}

}  // namespace qm::produce
