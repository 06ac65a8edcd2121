/*
 * Runs one production across the engine pool. An engine first plans it, and the plan fixes each
 * document's batches and page numbers before a page is built, so batches may finish in any order.
 * One loop keeps a bounded number of requests out, stores each answer in its document's slot and
 * queues the document's assembly when its last batch is in. Logs and verification follow, then the
 * load files. The loops take answers on the calling thread, but progress callbacks may run at the
 * same time as each other, so they share their page counter under a mutex.
 */
#include "engine/produce_on_engines.h"

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <variant>

#include "commands/args.h"
#include "engine/load_files_op.h"
#include "engine/request_set.h"
#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/produced_document.h"
#include "produce/production_folder.h"
#include "produce/production_json.h"
#include "produce/production_plan.h"
#include "produce/sources.h"
#include "produce/verification.h"
#include "util/json_fields.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

// A folder for the batches of one production, inside its own folder so
// they land on the same disk; gone with its owner, whatever happened.
class ScratchFolder {
 public:
  static Result<ScratchFolder> create(const fs::path& inside) {
    // mkdtemp replaces the X's in place, so `pattern` must be a writable string and holds the
    // folder's real name afterwards.
    std::string pattern = (inside / ".pages-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return fail("Cannot create a folder in " + valid_utf8(inside.string()) + ": " +
                  os_error_text(errno));
    }
    return ScratchFolder(pattern);
  }
  // Emptying the other path leaves a single owner. The moved-from object's destructor then removes
  // nothing; otherwise it would delete the folder while the new owner still uses it.
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ~ScratchFolder() {
    // Passing an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// A batch's pages as an engine built them.
struct BuiltBatch {
  std::string log_rows;
  produce::HiddenPages hidden;
};

Result<BuiltBatch> built_batch_from(const EngineAnswer& answer) {
  FieldReader fields(answer.value, "batch answer");
  std::string rows = fields.string("rows");
  const Json* hidden = fields.array("hidden");
  // `hidden` is followed only after this check; keep the order, since the pointer is not tested on
  // its own.
  if (!fields.ok()) return fail(fields.error());
  auto pages = produce::hidden_pages_from_json(*hidden);
  if (!pages) return fail(pages.error());
  return BuiltBatch{std::move(rows), std::move(*pages)};
}

Result<produce::WrittenDocument> written_document_from(const EngineAnswer& answer) {
  FieldReader fields(answer.value, "document answer");
  produce::WrittenDocument written;
  const Json* path = fields.member("path");
  written.sha256 = fields.string("sha256");
  // Unlike `path`, this pointer is tested on the spot, because the loop runs before the reader's
  // errors are looked at below.
  if (const Json* strings = fields.array("source_strings")) {
    for (const Json& text : *strings) {
      if (!text.is_string()) return fail("document answer `source_strings`: expected strings");
      written.source_strings.push_back(text.get<std::string>());
    }
  }
  if (!fields.ok()) return fail(fields.error());
  auto exact_path = produce::path_from_json(*path);
  if (!exact_path) return fail("document answer `path`: " + exact_path.error());
  written.path = std::move(*exact_path);
  return written;
}

// One document of the production and the state of its work.
struct DocumentWork {
  // `first_numbers` and `built` run parallel to this list. A `built` slot stays empty until its
  // batch is answered, and `batches_built` counts the filled ones, so the document is ready to be
  // joined when that count equals batches.size().
  std::vector<produce::PageRange> batches;
  std::vector<std::uint64_t> first_numbers;  // of each batch
  std::vector<std::optional<BuiltBatch>> built;
  std::size_t batches_built = 0;
  // Empty until the assembly has answered. A document without pages gets one too, since it is
  // assembled from an empty list of parts.
  std::optional<produce::WrittenDocument> written;
};

// A piece of work for an engine: a batch of a document, or the document's assembly.
struct BatchTask {
  std::size_t doc;
  std::size_t batch;
};
struct AssemblyTask {
  std::size_t doc;
};
using Task = std::variant<BatchTask, AssemblyTask>;

// Fills the production's folder with the work of every engine.
class Production {
 public:
  Production(EnginePool& pool, const Json& job_value, const produce::Job& job,
             const produce::Plan& plan, ProgressCallback on_progress, std::stop_token stop)
      : pool_(pool),
        job_value_(job_value),
        job_(job),
        plan_(plan),
        on_progress_(std::move(on_progress)),
        stop_(std::move(stop)),
        total_pages_(static_cast<std::uint32_t>(plan.counted.total_pages)) {
    // Page numbers run on through the whole job, so each batch's first number is settled before
    // any work starts. With a start of 100 and a document split into batches of 10 and 5 pages,
    // the batches get 100 and 110, and the next document begins at 115.
    std::uint64_t number = job.bates.start;
    for (const produce::CountedSource& source : plan.counted.sources) {
      DocumentWork work;
      work.batches = produce::page_batches(source.pages);
      for (const produce::PageRange& range : work.batches) {
        work.first_numbers.push_back(number);
        number += static_cast<std::uint64_t>(range.end - range.first);
      }
      work.built.resize(work.batches.size());
      documents_.push_back(std::move(work));
    }
  }

  Result<state::Report> fill(const fs::path& folder, state::Report report) {
    // Success here means that each batch and each assembly has answered, which is why the loop
    // below reads `built` and `written` without testing them.
    auto written = write_documents(folder);
    if (!written) return fail(written.error());

    std::string redaction_log = produce::kRedactionLogHeader;
    std::vector<produce::ExpectedFile> expected;
    for (std::size_t doc = 0; doc < documents_.size(); ++doc) {
      DocumentWork& work = documents_[doc];
      produce::HiddenPages hidden;
      // Goes through the batches in page order, not in the order they finished, so the redaction
      // log reads the same however the work was spread over the engines.
      for (auto& batch : work.built) {
        redaction_log += batch->log_rows;
        std::ranges::move(batch->hidden, std::back_inserter(hidden));
      }
      // A document without pages has no batch to take a number from; it gets the number that the
      // job's next page would have.
      std::uint64_t first_number =
          work.first_numbers.empty() ? next_number(doc) : work.first_numbers.front();
      // The document's results are moved out here, so a Production can be filled only once.
      auto produced =
          produce::describe_produced(job_, job_.docs[doc], plan_.counted.sources[doc].pages,
                                     first_number, std::move(*work.written), std::move(hidden));
      report.files.push_back(std::move(produced.file));
      expected.push_back(std::move(produced.expected));
    }
    auto finished = produce::write_logs_and_verify(
        folder, std::move(report), redaction_log, expected,
        [&](std::span<const produce::ExpectedFile> files) { return verify(folder, files); });
    if (!finished) return finished;
    // Works on the finished report in place, so what it notes there is part of what is returned. A
    // failure here fails the whole production, even though the documents are already written.
    if (auto loaded = add_load_files_on_engine(pool_, job_value_, job_, folder, *finished, stop_);
        !loaded) {
      return fail(loaded.error());
    }
    return finished;
  }

 private:
  // The number of the first page of document `doc`, which may have none.
  std::uint64_t next_number(std::size_t doc) const {
    // With a start of 1 and earlier documents of 3, 0 and 2 pages, document 3 gets 1 + 3 + 0 + 2 =
    // 6.
    std::uint64_t number = job_.bates.start;
    for (std::size_t earlier = 0; earlier < doc; ++earlier) {
      number += static_cast<std::uint64_t>(plan_.counted.sources[earlier].pages);
    }
    return number;
  }

  // Builds every batch and joins each document's batches into its file.
  // A document's assembly goes before the batches still waiting, so its
  // scratch files do not pile up.
  Result<void> write_documents(const fs::path& folder) {
    // Declared before `requests` and therefore destroyed after it, so the folder outlasts the
    // request set on each way out of this method.
    auto scratch = ScratchFolder::create(folder);
    if (!scratch) return fail(scratch.error());
    // request_for() builds its paths from these two members, so both must be set before the first
    // request is submitted.
    folder_ = folder;
    scratch_ = scratch->path();

    std::deque<Task> waiting;
    for (std::size_t doc = 0; doc < documents_.size(); ++doc) {
      // With no batches there is no answer that could queue the assembly later, so it is queued
      // from the start.
      if (documents_[doc].batches.empty()) waiting.push_back(AssemblyTask{doc});
      for (std::size_t batch = 0; batch < documents_[doc].batches.size(); ++batch) {
        waiting.push_back(BatchTask{doc, batch});
      }
    }
    // One request waits for each engine, so a free engine starts at once.
    const std::size_t window = 2 * pool_.size();
    RequestSet requests(pool_, stop_);
    // A request's tag is its index in this list. It leads an answer back to its task and ranks
    // failures, a lower tag having been submitted earlier. Entries are therefore never removed.
    std::vector<Task> submitted;
    // The failure of the earliest work in the production's order: engines
    // that fail together (a neighbour killing them all) fail the same way
    // whichever is heard first. A cancel answers only the failure's own
    // cancel, unless the stop came first.
    std::optional<std::pair<std::size_t, std::string>> failure;
    while (true) {
      // After a failure or a stop nothing new is submitted, but the outer loop keeps taking
      // answers until none is outstanding.
      while (!failure && !stop_.stop_requested() && !waiting.empty() &&
             requests.outstanding() < window) {
        submitted.push_back(waiting.front());
        waiting.pop_front();
        requests.submit(submitted.size() - 1, request_for(submitted.back()),
                        progress_for(submitted.back()));
      }
      if (requests.outstanding() == 0) break;
      auto [tag, answer] = requests.next();
      // Taking an answer may put an assembly at the front of `waiting`, which the next turn
      // submits first. An answer that cannot be read counts as a failure, just like an error from
      // the engine.
      auto done = answer ? take_answer(submitted[tag], *answer, waiting)
                         : Result<void>(fail(std::move(answer.error())));
      if (done) continue;
      auto cancelled = [](const std::string& message) {
        return message == produce::kCancelledMessage;
      };
      // Among real errors the lowest tag wins; a real error replaces a recorded cancel whatever
      // its tag, and a cancel replaces nothing. Say tag 5 fails, then tag 3 answers that it was
      // cancelled, then tag 2 fails with an error: 5 is kept over 3, then gives way to 2.
      if (!failure ||
          (!cancelled(done.error()) && (cancelled(failure->second) || tag < failure->first))) {
        failure = {tag, done.error()};
      }
      requests.cancel_all();
    }
    // Tested before `failure`, so a stopped production answers that it was cancelled even if an
    // engine's error was recorded on the way.
    if (stop_.stop_requested()) return fail(produce::kCancelledMessage);
    if (failure) return fail(failure->second);
    if (!waiting.empty()) return fail(produce::kCancelledMessage);
    return {};
  }

  // The batch's scratch path and the assembly's parts both come from scratch_file(), which is how
  // the two requests meet on the same files. The parts are listed in batch order, so the joined
  // pages keep their order whichever batch was built first.
  EngineRequest request_for(const Task& task) const {
    if (const auto* batch = std::get_if<BatchTask>(&task)) {
      const produce::PageRange& pages = documents_[batch->doc].batches[batch->batch];
      const produce::CountedSource& source = plan_.counted.sources[batch->doc];
      Json args = {{"job", job_value_},
                   {"batch",
                    {{"doc", batch->doc},
                     {"sha256", source.sha256},
                     {"pages", source.pages},
                     {"first", pages.first},
                     {"end", pages.end},
                     {"number", documents_[batch->doc].first_numbers[batch->batch]},
                     {"scratch", produce::path_to_json(scratch_file(*batch))},
                     {"output", produce::path_to_json(output_file(batch->doc))}}},
                   // Where the engine starts, for the watchdog's message.
                   {"path", job_.docs[batch->doc].path}};
      // For a batch that starts beyond index 65535 only this field is left out; the batch's own
      // `first` still carries the full value.
      if (pages.first <= 0xFFFF) args["page"] = pages.first;
      return {"produce_pages", std::move(args), {}};
    }
    std::size_t doc = std::get<AssemblyTask>(task).doc;
    Json parts = Json::array();
    for (std::size_t batch = 0; batch < documents_[doc].batches.size(); ++batch) {
      parts.push_back(produce::path_to_json(scratch_file({doc, batch})));
    }
    return {"produce_document",
            {{"job", job_value_},
             {"document",
              {{"doc", doc},
               {"parts", std::move(parts)},
               {"folder", produce::path_to_json(folder_)},
               {"name", plan_.names[doc]}}},
             {"path", job_.docs[doc].path}},
            {}};
  }

  // The produced file's first choice of name, as a failure to write it names it.
  fs::path output_file(std::size_t doc) const {
    return folder_ /
           produce::candidate_name(produce::sanitize_file_name(plan_.names[doc]), "pdf", 1);
  }

  fs::path scratch_file(const BatchTask& batch) const {
    // Document 2, batch 0 becomes "2-0.pdf". The dash keeps document 1, batch 11 apart from
    // document 11, batch 1.
    return scratch_ / (std::to_string(batch.doc) + "-" + std::to_string(batch.batch) + ".pdf");
  }

  // A batch's pages, as they finish, counted over the whole production.
  ProgressCallback progress_for(const Task& task) {
    const auto* batch = std::get_if<BatchTask>(&task);
    // An assembly finishes no pages of its own, so it gets an empty callback and cannot add to the
    // page count.
    if (batch == nullptr) return {};
    // Copied out because `task` refers into `submitted`, which may reallocate while the callback
    // is still in use. The callback also holds `this`, so the Production must outlive the
    // requests.
    std::size_t doc = batch->doc;
    return [this, doc](const Json& event) {
      produce::ProgressEvent progress{doc, job_.docs.size(), 0, total_pages_};
      if (auto note = event.find("note"); note != event.end() && note->is_string()) {
        progress.note = note->get<std::string>();
      }
      // Two engines may finish a page at the same time.
      std::lock_guard lock(progress_mutex_);
      // Counting and reporting under the same lock makes the reported pages rise by one each time,
      // with no later count overtaking an earlier one. `on_progress_` must not call back into this
      // lambda, since the mutex is not recursive.
      progress.page = ++pages_finished_;
      if (on_progress_) on_progress_(to_json(progress));
    };
  }

  Result<void> take_answer(const Task& task, const EngineAnswer& answer,
                           std::deque<Task>& waiting) {
    if (const auto* batch = std::get_if<BatchTask>(&task)) {
      auto built = built_batch_from(answer);
      if (!built) return fail(built.error());
      DocumentWork& work = documents_[batch->doc];
      work.built[batch->batch] = std::move(*built);
      // The answer that fills the last slot queues the assembly, wherever its batch stands: if
      // three batches finish in the order 2, 0, 1, batch 1's answer does it. The count relies on
      // each batch being answered once.
      if (++work.batches_built == work.batches.size()) {
        waiting.push_front(AssemblyTask{batch->doc});
      }
      return {};
    }
    std::size_t doc = std::get<AssemblyTask>(task).doc;
    auto written = written_document_from(answer);
    if (!written) return fail(written.error());
    documents_[doc].written = std::move(*written);
    // The pages are in the produced file now, so the scratch files can go before the production
    // ends, which limits the disk space in use. A failed removal does no harm to the result; the
    // scratch folder's destructor tries again.
    for (std::size_t batch = 0; batch < documents_[doc].batches.size(); ++batch) {
      std::error_code ignored;
      fs::remove(scratch_file({doc, batch}), ignored);
    }
    return {};
  }

  // Checks the files in parts, side by side on every engine, then writes
  // the verification log here.
  Result<state::Verification> verify(const fs::path& folder,
                                     std::span<const produce::ExpectedFile> files) {
    struct Part {
      std::size_t file;
      produce::CheckPart pages;
    };
    // Listed file by file, so the parts of one file stand next to each other. The grouping at the
    // end depends on that, and an index in this list is also the request's tag.
    std::vector<Part> parts;
    for (std::size_t file = 0; file < files.size(); ++file) {
      for (const produce::CheckPart& pages : produce::split_check(files[file], pool_.size())) {
        parts.push_back({file, pages});
      }
    }
    std::vector<Json> expected;
    for (const produce::ExpectedFile& file : files) expected.push_back(to_json(file));

    RequestSet requests(pool_, stop_);
    // All parts go in at once, without the window used for the documents: a checked part creates
    // no further work that would have to overtake the queue.
    for (std::size_t tag = 0; tag < parts.size(); ++tag) {
      const Part& part = parts[tag];
      requests.submit(tag, {"verify_part",
                            {{"file", expected[part.file]},
                             {"part", to_json(part.pages)},
                             {"path", files[part.file].path.string()}},
                            {}});
    }
    std::vector<std::optional<produce::FileVerdict>> found(parts.size());
    std::optional<std::string> failure;
    while (requests.outstanding() > 0) {
      auto [tag, answer] = requests.next();
      auto verdict = answer ? produce::file_verdict_from_json(answer->value)
                            : Result<produce::FileVerdict>(fail(std::move(answer.error())));
      if (verdict) {
        found[tag] = std::move(*verdict);
      } else if (!failure) {
        // Only the first failure heard is kept. The cancel it sets off makes other requests fail
        // as well, and those answers must not replace the cause. The loop still takes them all.
        failure = verdict.error();
        requests.cancel_all();
      }
    }
    if (stop_.stop_requested()) return fail(produce::kCancelledMessage);
    if (failure) return fail(*failure);

    // No failure means each slot of `found` is filled, so the slots are read without a test. Each
    // run of parts with the same file is joined into one verdict: parts of files 0, 0, 1 form the
    // runs [0, 2) and [2, 3), giving two verdicts in file order.
    std::vector<produce::FileVerdict> verdicts;
    for (std::size_t first = 0; first < parts.size();) {
      std::size_t end = first;
      std::vector<produce::FileVerdict> of_file;
      while (end < parts.size() && parts[end].file == parts[first].file) {
        of_file.push_back(std::move(*found[end++]));
      }
      verdicts.push_back(produce::join_verdicts(of_file));
      first = end;
    }
    return produce::conclude_verification(verdicts, folder);
  }

  // These four are borrowed from the caller, who must keep the pool, the job in both forms and the
  // plan alive as long as this object.
  EnginePool& pool_;
  const Json& job_value_;
  const produce::Job& job_;
  const produce::Plan& plan_;
  ProgressCallback on_progress_;
  std::stop_token stop_;
  std::uint32_t total_pages_;
  std::vector<DocumentWork> documents_;
  fs::path folder_;
  // Names a folder that exists only while write_documents() runs.
  fs::path scratch_;
  std::mutex progress_mutex_;
  std::uint32_t pages_finished_ = 0;  // under progress_mutex_
};

}  // namespace

Result<EngineAnswer> produce_on_engines(EnginePool& pool, const Json& args,
                                        ProgressCallback on_progress, std::stop_token stop) {
  commands::Args reader("produce", args);
  auto value = reader.value("job");
  if (!value) return fail(value.error());
  auto job = produce::read_job(*value);
  if (!job) return fail(reader.invalid("job", job.error()));
  if (is_blank(job->out_dir)) return fail(reader.invalid("job", "no output folder given"));

  // Taken once and used for both the folder's name and the report, so the two cannot disagree
  // about when the production began.
  auto started = std::chrono::system_clock::now();
  std::string folder_name = produce::production_folder_name(started);
  Json plan_args = {{"job", *value},
                    {"folder_name", folder_name},
                    {"out_dir", produce::path_to_json(job->out_dir)}};
  if (!job->docs.empty()) plan_args["path"] = job->docs.front().path;
  Result<EngineAnswer> planned = [&] {
    // Lives only inside the lambda, so this request set is gone before the production opens its
    // own on the same pool.
    RequestSet requests(pool, stop);
    return requests.run({"produce_plan", std::move(plan_args), {}});
  }();
  if (!planned) return fail(planned.error());
  auto plan = produce::plan_from_json(planned->value);
  if (!plan) return fail(plan.error());

  Production production(pool, *value, *job, *plan, std::move(on_progress), stop);
  auto report = produce::produce_in_new_folder(
      *job, folder_name, started, static_cast<std::uint32_t>(plan->counted.total_pages), stop,
      [&](const fs::path& folder, state::Report report) {
        return production.fill(folder, std::move(report));
      });
  if (!report) return fail(report.error());
  return EngineAnswer{to_json(*report), {}};
}

}  // namespace qm::engine
