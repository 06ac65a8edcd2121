/*
 * Carries a job through to its finished report by handing steps to a Runner and reading their JSON
 * answers. produce_job has a step plan the job, then gives Production::fill to
 * produce_in_new_folder as the work to do there. fill builds the documents through a queue of
 * batch and assembly tasks, gathers the logs in job order, has the files checked in parts and adds
 * the optional lists. Page numbers are settled in the constructor, so steps can finish in any
 * order. Answers are taken on the calling thread, while progress callbacks may overlap and so
 * count under a mutex.
 */
#include "produce/production.h"

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <variant>

#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/privilege_log.h"
#include "produce/produced_document.h"
#include "produce/production_folder.h"
#include "produce/production_json.h"
#include "produce/production_plan.h"
#include "produce/production_steps.h"
#include "produce/reference_list.h"
#include "produce/scratch_folder.h"
#include "produce/sources.h"
#include "produce/verification.h"
#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// Gives a stop the same kind and message whether it is noticed while building or while checking.
std::unexpected<Error> cancelled() {
  return failure(ErrorKind::Cancelled, kCancelledMessage);
}

// A batch's pages as a step built them.
struct BuiltBatch {
  std::string log_rows;
  HiddenPages hidden;
};

// `hidden` is followed only once ok() has passed, because a missing or mistyped field is reported
// there and not at the read itself.
Result<BuiltBatch> built_batch_from(const Json& answer) {
  FieldReader fields(answer, "batch answer");
  std::string rows = fields.string("rows");
  const Json* hidden = fields.array("hidden");
  if (!fields.ok()) return fail(fields.error());
  auto pages = hidden_pages_from_json(*hidden);
  if (!pages) return fail(pages.error());
  return BuiltBatch{std::move(rows), std::move(*pages)};
}

// The hash, the source strings and the path are required. Author and date fall back to empty text,
// which the privilege log then receives.
Result<WrittenDocument> written_document_from(const Json& answer) {
  FieldReader fields(answer, "document answer");
  WrittenDocument written;
  const Json* path = fields.member("path");
  written.sha256 = fields.string("sha256");
  // This loop runs before ok() is asked, so the pointer has to be tested here.
  if (const Json* strings = fields.array("source_strings")) {
    for (const Json& text : *strings) {
      if (!text.is_string()) return fail("document answer `source_strings`: expected strings");
      written.source_strings.push_back(text.get<std::string>());
    }
  }
  written.author = fields.string_or("author", "");
  written.date = fields.string_or("date", "");
  if (!fields.ok()) return fail(fields.error());
  // The path has a decoder of its own because a file name that is not UTF-8 arrives as an object
  // with hex digits, not as a string.
  auto exact_path = path_from_json(*path);
  if (!exact_path) return fail("document answer `path`: " + exact_path.error());
  written.path = std::move(*exact_path);
  return written;
}

// The three names are accepted together or not at all, so the report does not receive a partly
// filled record.
Result<state::LoadFiles> load_files_from(const Json& value) {
  FieldReader fields(value, "load files answer");
  state::LoadFiles load_files;
  load_files.dat = fields.string("dat");
  load_files.opt = fields.string("opt");
  load_files.text_dir = fields.string("text_dir");
  if (!fields.ok()) return fail(fields.error());
  return load_files;
}

// One document of the production and the state of its work.
struct DocumentWork {
  // Ranges over the produced pages, `end` not included. Empty when the document puts no page into
  // the production.
  std::vector<PageRange> batches;
  std::vector<std::uint64_t> first_numbers;  // of each batch
  // One slot for each batch, in page order, filled in whatever order the answers come. fill reads
  // the slots without testing them, which holds only after write_documents has succeeded.
  std::vector<std::optional<BuiltBatch>> built;
  // Counts the filled slots. Reaching batches.size() is what queues the assembly.
  std::size_t batches_built = 0;
  // Set from the assembly's answer, and moved from when fill describes the document.
  std::optional<WrittenDocument> written;
};

// A piece of work: a batch of a document, or the document's assembly.
struct BatchTask {
  std::size_t doc;
  std::size_t batch;
};
struct AssemblyTask {
  std::size_t doc;
};
using Task = std::variant<BatchTask, AssemblyTask>;

// Fills the production's folder with the work of the runner's steps.
class Production {
 public:
  // Lays out every batch and its first number before a step runs. The runner, job, plan and sink
  // are kept as references, so they must outlive this object.
  Production(Runner& runner, const Job& job, const Plan& plan, const ProgressSink& on_progress,
             std::stop_token stop)
      : runner_(runner),
        job_(job),
        plan_(plan),
        on_progress_(on_progress),
        stop_(std::move(stop)),
        produced_(produced_page_counts(job, plan.counted)) {
    std::uint64_t number = job.bates.start;
    for (int pages : produced_) {
      total_pages_ += static_cast<std::uint32_t>(pages);
      DocumentWork work;
      work.batches = page_batches(pages);
      // Numbers run on across batches and documents. With a start of 100 and batches of pages 0 to
      // 50 and 50 to 80, the batches get 100 and 150, and the next document begins at 180.
      for (const PageRange& range : work.batches) {
        work.first_numbers.push_back(number);
        number += static_cast<std::uint64_t>(range.end - range.first);
      }
      work.built.resize(work.batches.size());
      documents_.push_back(std::move(work));
    }
  }

  // Past write_documents everything goes by document index, not by the order of finishing. The
  // files, expected contents, first numbers and written records must stay in step, since the
  // privilege log below joins them by that index.
  Outcome<state::Report> fill(const fs::path& folder, state::Report report) {
    QM_TRY(write_documents(folder));

    std::string redaction_log = kRedactionLogHeader;
    std::vector<ExpectedFile> expected;
    std::vector<std::uint64_t> first_numbers;
    std::vector<WrittenDocument> written;
    for (std::size_t doc = 0; doc < documents_.size(); ++doc) {
      DocumentWork& work = documents_[doc];
      HiddenPages hidden;
      // Rows and hidden pages are taken in batch order, which is page order, even if a later batch
      // was built first. The hidden pages are moved out, so the slots cannot be read for them
      // again.
      for (auto& batch : work.built) {
        redaction_log += batch->log_rows;
        std::ranges::move(batch->hidden, std::back_inserter(hidden));
      }
      // A document without produced pages has no batch to take a number from. It gets the number
      // the next produced page would have: with a start of 100 and three pages before it, 103.
      std::uint64_t first_number =
          work.first_numbers.empty() ? next_number(doc) : work.first_numbers.front();
      first_numbers.push_back(first_number);
      // Copied because describe_produced takes the original by move, while the privilege log still
      // needs the author and date after this loop.
      written.push_back(*work.written);
      int source_pages = plan_.counted.sources[doc].pages;
      auto produced = describe_produced(job_, job_.docs[doc], source_pages, first_number,
                                        std::move(*work.written), std::move(hidden));
      produced.file.withheld = withheld_note(job_, job_.docs[doc], source_pages);
      report.files.push_back(std::move(produced.file));
      expected.push_back(std::move(produced.expected));
    }
    std::vector<int> source_pages;
    for (const CountedSource& source : plan_.counted.sources) source_pages.push_back(source.pages);
    report.summary = production_summary(job_, source_pages);
    std::optional<std::string> privileged;
    if (needs_privilege_log(job_)) {
      std::vector<LoggedDocument> logged;
      for (std::size_t doc = 0; doc < job_.docs.size(); ++doc) {
        logged.push_back({job_.docs[doc], source_pages[doc], first_numbers[doc], report.files[doc],
                          written[doc].author, written[doc].date});
      }
      privileged = privilege_log(job_, logged);
    }
    // The production log ends with its counts where something was left
    // out, so the log alone accounts for every page.
    std::string log_end = report.summary->withheld_documents + report.summary->withheld_pages > 0
                              ? summary_rows(*report.summary)
                              : std::string();
    // The report is moved into this call, so whatever is read from it, the privilege log's files
    // and the summary rows, has to be worked out before. The callback lets the closing steps check
    // the files through this object's runner.
    auto finished = write_logs_and_verify(
        folder, std::move(report), redaction_log, expected,
        [&](std::span<const ExpectedFile> files) { return verify(folder, files); }, log_end,
        privileged);
    if (!finished) return finished;
    // Comes after the check because the step is sent the report as it stands, with its logs and
    // verification filled in.
    QM_TRY(add_load_files(folder, *finished));
    QM_TRY(add_reference_list(folder, *finished));
    return finished;
  }

  std::uint32_t total_pages() const { return total_pages_; }

 private:
  // The number of the first page of document `doc`, which may have none.
  std::uint64_t next_number(std::size_t doc) const {
    // Adds up the same produced_ counts the constructor numbered from, so the two cannot drift
    // apart.
    std::uint64_t number = job_.bates.start;
    for (std::size_t earlier = 0; earlier < doc; ++earlier) {
      number += static_cast<std::uint64_t>(produced_[earlier]);
    }
    return number;
  }

  // Builds every batch and joins each document's batches into its file.
  // A document's assembly goes before the batches still waiting, so its
  // scratch files do not pile up.
  Outcome<void> write_documents(const fs::path& folder) {
    // The scratch folder's owner stays a local for the whole loop, and scratch_ is just a copy of
    // its path. Requests that use that path must therefore be finished before this function
    // returns.
    auto scratch = ScratchFolder::create(folder);
    if (!scratch) return failure(ErrorKind::Io, scratch.error());
    folder_ = folder;
    scratch_ = scratch->path();

    std::deque<Task> waiting;
    for (std::size_t doc = 0; doc < documents_.size(); ++doc) {
      // Without batches there is no batch answer to trigger the assembly, so it is queued at once
      // and will be sent an empty list of parts.
      if (documents_[doc].batches.empty()) waiting.push_back(AssemblyTask{doc});
      for (std::size_t batch = 0; batch < documents_[doc].batches.size(); ++batch) {
        waiting.push_back(BatchTask{doc, batch});
      }
    }
    // One step waits for each runner, so a free one starts at once.
    const std::size_t window = 2 * runner_.width();
    // Declared after `scratch`, so it is destroyed before it on every way out.
    auto steps = runner_.open(stop_);
    // A task's index here is its tag, which leads an answer back to its task. The list only grows,
    // so a lower tag means an earlier submission.
    std::vector<Task> submitted;
    // The failure of the earliest work in the production's order: steps
    // that fail together (a neighbour killing them all) fail the same way
    // whichever is heard first. A cancel answers only the failure's own
    // cancel, unless the stop came first.
    std::optional<std::pair<std::size_t, Error>> first_failure;
    while (true) {
      // Work is handed out a little at a time: with a width of 4, up to 8 steps are outstanding.
      // The rest stays in `waiting`, where an assembly put at the front can still overtake it.
      // After a failure or a stop nothing more is submitted, and the loop only drains what is
      // running.
      while (!first_failure && !stop_.stop_requested() && !waiting.empty() &&
             steps->outstanding() < window) {
        submitted.push_back(waiting.front());
        waiting.pop_front();
        steps->submit(submitted.size() - 1, request_for(submitted.back()),
                      progress_for(submitted.back()));
      }
      // Nothing outstanding right after the refill means the work is done, has failed or was
      // stopped. The tests below the loop tell these apart.
      if (steps->outstanding() == 0) break;
      auto [tag, answer] = steps->next();
      // An answer that cannot be read counts as a failure of its task, just like a step that
      // failed.
      auto done = answer ? take_answer(submitted[tag], *answer, waiting)
                         : Outcome<void>(failure(std::move(answer.error())));
      if (done) continue;
      const bool cancel = done.error().is(ErrorKind::Cancelled);
      // A real failure replaces a recorded cancel whatever its tag, and replaces another real
      // failure only with a lower tag. If task 5 fails on its own and task 2 then reports a
      // cancel, task 5 stays. If task 2 reports a real failure instead, it takes the place.
      if (!first_failure || (!cancel && (first_failure->second.is(ErrorKind::Cancelled) ||
                                         tag < first_failure->first))) {
        first_failure = {tag, about_document(std::move(done.error()), doc_of(submitted[tag]))};
      }
      // The loop goes on after this, because the cancelled steps still owe their answers and one
      // of them may hold an earlier real failure.
      steps->cancel_all();
    }
    // A stop requested by now outranks any failure recorded, even one that was not a cancel.
    if (stop_.stop_requested()) return cancelled();
    if (first_failure) return failure(std::move(first_failure->second));
    // Tasks left over without a stop or a failure, as with a window of zero, must not pass for
    // success: fill would read results that were never set.
    if (!waiting.empty()) return cancelled();
    return {};
  }

  static std::size_t doc_of(const Task& task) {
    if (const auto* batch = std::get_if<BatchTask>(&task)) return batch->doc;
    return std::get<AssemblyTask>(task).doc;
  }

  // The failure of a document's work names the document, unless the step
  // named a place of its own.
  Error about_document(Error error, std::size_t doc) const {
    // A cancel belongs to no document and passes unchanged. A path the step already gave is kept,
    // since it can be closer to the cause than the source's path.
    if (!error.doc && !error.is(ErrorKind::Cancelled)) {
      error.doc = static_cast<std::uint32_t>(doc);
      if (error.path.empty()) error.path = job_.docs[doc].path;
    }
    return error;
  }

  // Reads folder_ and scratch_, so write_documents must set them before the first call.
  StepRequest request_for(const Task& task) const {
    if (const auto* batch = std::get_if<BatchTask>(&task)) {
      const PageRange& pages = documents_[batch->doc].batches[batch->batch];
      const CountedSource& source = plan_.counted.sources[batch->doc];
      Json args = {{"job", to_json(job_part(job_, batch->doc, pages.first, pages.end))},
                   {"batch",
                    {{"sha256", source.sha256},
                     {"pages", source.pages},
                     {"first", pages.first},
                     {"end", pages.end},
                     {"number", documents_[batch->doc].first_numbers[batch->batch]},
                     {"scratch", path_to_json(scratch_file(*batch))},
                     {"output", path_to_json(output_file(batch->doc))}}},
                   // Where the step starts, for a watchdog's message.
                   {"path", job_.docs[batch->doc].path}};
      // A first page above 65535 is left out here. The batch's own `first` still carries it, so
      // the work itself does not depend on this field.
      if (pages.first <= 0xFFFF) args["page"] = pages.first;
      return {std::string(kPagesStep), std::move(args)};
    }
    std::size_t doc = std::get<AssemblyTask>(task).doc;
    Json parts = Json::array();
    // Listed by batch index and not by order of finishing, because the pages are joined in the
    // order of this list.
    for (std::size_t batch = 0; batch < documents_[doc].batches.size(); ++batch) {
      parts.push_back(path_to_json(scratch_file({doc, batch})));
    }
    // The page range 0 to 0 is empty: an assembly joins parts that are already built and has no
    // pages of its own to produce.
    return {std::string(kDocumentStep),
            {{"job", to_json(job_part(job_, doc, 0, 0))},
             {"document",
              {{"parts", std::move(parts)},
               {"folder", path_to_json(folder_)},
               {"name", plan_.names[doc]}}},
             {"path", job_.docs[doc].path}}};
  }

  // The produced file's first choice of name, as a failure to write it names it.
  fs::path output_file(std::size_t doc) const {
    // The report does not use this path. It takes the one the assembly's answer brings back.
    return folder_ / candidate_name(sanitize_file_name(plan_.names[doc]), "pdf", 1);
  }

  // The name comes from the two indexes alone, so the request, the assembly and the removal reach
  // the same path without storing it. Batch 0 of document 2 is 2-0.pdf, and source files with
  // equal names cannot collide.
  fs::path scratch_file(const BatchTask& batch) const {
    return scratch_ / (std::to_string(batch.doc) + "-" + std::to_string(batch.batch) + ".pdf");
  }

  // A batch's pages, as they finish, counted over the whole production.
  StepProgress progress_for(const Task& task) {
    const auto* batch = std::get_if<BatchTask>(&task);
    // An assembly finishes no new page, so it gets no callback and the page count stays right.
    if (batch == nullptr) return {};
    // Copied out for the callback, because the task lives in a vector that grows while the step
    // runs and a reference to it could dangle.
    std::size_t doc = batch->doc;
    return [this, doc](const Json& event) {
      ProgressEvent progress{doc, job_.docs.size(), 0, total_pages_};
      if (auto note = event.find("note"); note != event.end() && note->is_string()) {
        progress.note = note->get<std::string>();
      }
      // Two steps may finish a page at the same time.
      std::lock_guard lock(progress_mutex_);
      // This counts finished pages and is not a position in the document. The sink is called with
      // the lock still held, so it hears 1, 2, 3 in order and one call at a time. It must not wait
      // for another page to finish.
      progress.page = ++pages_finished_;
      if (on_progress_) on_progress_(progress);
    };
  }

  // Runs in the submitting loop's own thread, so the documents and the queue need no lock.
  Outcome<void> take_answer(const Task& task, const Json& answer, std::deque<Task>& waiting) {
    if (const auto* batch = std::get_if<BatchTask>(&task)) {
      auto built = built_batch_from(answer);
      if (!built) return fail(built.error());
      DocumentWork& work = documents_[batch->doc];
      work.built[batch->batch] = std::move(*built);
      // The last missing batch makes the document ready, whichever it is. If batches answer in the
      // order 2, 0, 1, the answer for 1 queues the assembly.
      if (++work.batches_built == work.batches.size()) {
        waiting.push_front(AssemblyTask{batch->doc});
      }
      return {};
    }
    std::size_t doc = std::get<AssemblyTask>(task).doc;
    auto written = written_document_from(answer);
    if (!written) return fail(written.error());
    documents_[doc].written = std::move(*written);
    // The parts were the assembly's input, so they go only after its answer was read. A removal
    // that fails does not fail the production.
    for (std::size_t batch = 0; batch < documents_[doc].batches.size(); ++batch) {
      std::error_code ignored;
      fs::remove(scratch_file({doc, batch}), ignored);
    }
    return {};
  }

  // Checks the files in parts, side by side, then writes the verification log.
  Outcome<state::Verification> verify(const fs::path& folder, std::span<const ExpectedFile> files) {
    // A share of one file's check. `file` is an index into `files`.
    struct Part {
      std::size_t file;
      CheckPart pages;
    };
    std::vector<Part> parts;
    for (std::size_t file = 0; file < files.size(); ++file) {
      // Parts of one file are added next to each other. The joining loop at the end relies on this
      // to see where a file stops.
      for (const CheckPart& pages : split_check(files[file], runner_.width())) {
        parts.push_back({file, pages});
      }
    }
    std::vector<Json> expected;
    // Encoded once for each file, since several parts may send the same record.
    for (const ExpectedFile& file : files) expected.push_back(to_json(file));

    // Declared before `steps` so that it is destroyed after it: the page callbacks hold a
    // reference to it.
    CheckProgress check(*this, files);
    auto steps = runner_.open(stop_);
    // All parts are submitted at once, without the window used for building, because no answer
    // here creates work that would have to overtake the rest.
    for (std::size_t tag = 0; tag < parts.size(); ++tag) {
      const Part& part = parts[tag];
      check.part_waiting(part.file);
      steps->submit(tag,
                    {std::string(kVerifyStep),
                     {{"file", expected[part.file]},
                      {"part", to_json(part.pages)},
                      {"path", files[part.file].path.string()}}},
                    [&check](const Json&) { check.page_checked(); });
    }
    // Sent without waiting for a page, so listeners learn of the check phase even when there is
    // nothing to check.
    check.send();
    std::vector<std::optional<FileVerdict>> found(parts.size());
    std::optional<Error> first_failure;
    while (steps->outstanding() > 0) {
      auto [tag, answer] = steps->next();
      auto verdict = answer ? Outcome<FileVerdict>(file_verdict_from_json(*answer))
                            : Outcome<FileVerdict>(failure(std::move(answer.error())));
      // A verdict that reports a failed check is still an answer and is kept. Only a step that
      // failed, or whose answer cannot be read, ends the checking.
      if (verdict) {
        found[tag] = std::move(*verdict);
        check.part_done(parts[tag].file);
      } else if (!first_failure) {
        // The first failure heard is kept, as those after it may be no more than the cancel it
        // sets off.
        first_failure = std::move(verdict.error());
        steps->cancel_all();
      }
    }
    if (stop_.stop_requested()) return cancelled();
    if (first_failure) return failure(std::move(*first_failure));

    std::vector<FileVerdict> verdicts;
    // Past the two returns above every slot of `found` is filled, so it can be read untested.
    // Parts of files 0, 0 and 1 form two groups, of two verdicts and of one.
    for (std::size_t first = 0; first < parts.size();) {
      std::size_t end = first;
      std::vector<FileVerdict> of_file;
      while (end < parts.size() && parts[end].file == parts[first].file) {
        of_file.push_back(std::move(*found[end++]));
      }
      verdicts.push_back(join_verdicts(of_file));
      first = end;
    }
    return conclude_verification(verdicts, folder);
  }

  // The check's progress: the files checked in full and the pages checked,
  // as a phase of its own after the last page is built.
  class CheckProgress {
   public:
    CheckProgress(Production& production, std::span<const ExpectedFile> files)
        : production_(production), parts_left_(files.size(), 0) {
      for (const ExpectedFile& file : files) {
        // A negative count would become a huge number in this unsigned sum, so it counts as zero.
        total_pages_ += static_cast<std::uint64_t>(std::max(file.pages, 0));
      }
    }

    // Takes no lock because parts_left_ is touched only by the thread that submits the parts and
    // takes their answers. The page callbacks leave it alone.
    void part_waiting(std::size_t file) { ++parts_left_[file]; }

    void page_checked() {
      std::lock_guard lock(mutex_);
      // A part counts the pages it reads; a damaged file may have more.
      checked_pages_ = std::min(checked_pages_ + 1, total_pages_);
      send_locked();
    }

    void part_done(std::size_t file) {
      std::lock_guard lock(mutex_);
      // A file counts as checked with its last part: split in two, it is counted at the second
      // answer. The test for zero keeps the unsigned count from wrapping.
      if (parts_left_[file] > 0 && --parts_left_[file] == 0) ++files_checked_;
      send_locked();
    }

    void send() {
      std::lock_guard lock(mutex_);
      send_locked();
    }

   private:
    // The caller must hold mutex_. The figures in an event then belong together, and the sink gets
    // one check event at a time.
    void send_locked() {
      const Job& job = production_.job_;
      // The building figures are sent as complete, with the last document and all pages. An empty
      // job reports document 0, since 0 - 1 would wrap.
      ProgressEvent event{job.docs.empty() ? 0 : job.docs.size() - 1, job.docs.size(),
                          production_.total_pages_, production_.total_pages_};
      event.phase = ProgressPhase::Check;
      event.checked = files_checked_;
      event.checked_pages = checked_pages_;
      event.check_pages = total_pages_;
      if (production_.on_progress_) production_.on_progress_(event);
    }

    Production& production_;
    std::mutex mutex_;
    std::vector<std::size_t> parts_left_;  // by file
    std::uint64_t files_checked_ = 0;
    std::uint64_t checked_pages_ = 0;
    std::uint64_t total_pages_ = 0;
  };

  // With the job's load files on, has a step write them and notes them in
  // the report; with them off does nothing.
  Outcome<void> add_load_files(const fs::path& folder, state::Report& report) {
    if (!job_.load_files) return {};
    Json args = {{"job", to_json(job_)},
                 {"folder", path_to_json(folder)},
                 {"report", state::to_json(report)}};
    auto steps = runner_.open(stop_);
    // Waits for this single step. If it fails, the report's load files stay unset and the failure
    // ends the production.
    Json answer = QM_TRY(steps->run({std::string(kLoadFilesStep), std::move(args)}));
    auto load_files = load_files_from(answer);
    if (!load_files) return fail(load_files.error());
    report.load_files = std::move(*load_files);
    return {};
  }

  // With the job's reference list on, writes it into the sealed folder
  // beside the production's.
  Outcome<void> add_reference_list(const fs::path& folder, state::Report& report) const {
    if (!job_.reference_list) return {};
    std::vector<int> pages;
    for (const CountedSource& source : plan_.counted.sources) pages.push_back(source.pages);
    // Writes into the folder that produce_in_new_folder prepared when the job asks for this list,
    // so both must go by the same job setting.
    auto written =
        write_log(sealed_folder_for(folder), kReferenceListTitle, reference_list(job_, pages));
    if (!written) return failure(ErrorKind::Io, written.error());
    report.reference_list = std::move(*written);
    return {};
  }

  Runner& runner_;
  const Job& job_;
  const Plan& plan_;
  const ProgressSink& on_progress_;
  std::stop_token stop_;
  std::vector<int> produced_;  // pages each document takes in the production
  std::uint32_t total_pages_ = 0;
  std::vector<DocumentWork> documents_;
  // Both paths are empty until write_documents sets them.
  fs::path folder_;
  fs::path scratch_;
  // Guards the count of finished pages and the calls to the sink while pages are built. The check
  // uses a mutex of its own.
  std::mutex progress_mutex_;
  std::uint32_t pages_finished_ = 0;  // under progress_mutex_
};

}  // namespace

Outcome<state::Report> produce_job(Runner& runner, const Job& job, const ProgressSink& progress,
                                   std::stop_token stop,
                                   std::chrono::system_clock::time_point started) {
  if (auto valid = check_whole_job(job); !valid) {
    return failure(ErrorKind::InvalidArgument, valid.error());
  }
  if (is_blank(job.out_dir)) {
    return failure(ErrorKind::InvalidArgument, "The job names no output folder.");
  }
  // A production killed earlier may have left its batches behind.
  sweep_abandoned_scratch(job.out_dir);
  // Worked out once, so the plan and the new folder start from the same name.
  std::string folder_name = production_folder_name(started);
  Json plan_args = {
      {"job", to_json(job)}, {"folder_name", folder_name}, {"out_dir", path_to_json(job.out_dir)}};
  // Left out for a job without documents, where there is no first path to read.
  if (!job.docs.empty()) plan_args["path"] = job.docs.front().path;
  // Planning comes before the folder is made, so a job that cannot be planned leaves no new
  // folder.
  Json planned = QM_TRY(runner.open(stop)->run({std::string(kPlanStep), std::move(plan_args)}));
  auto plan = plan_from_json(planned);
  if (!plan) return fail(plan.error());

  // Built ahead of the folder because its page total goes into the report that `fill` is given. It
  // outlives the call below, so the callback may hold it by reference.
  Production production(runner, job, *plan, progress, stop);
  return produce_in_new_folder(job, folder_name, started, production.total_pages(), stop,
                               [&](const fs::path& folder, state::Report report) {
                                 return production.fill(folder, std::move(report));
                               });
}

}  // namespace qm::produce
