/*
 * Carries out the steps of a production, each found by its name in one table. A handler decodes
 * its JSON arguments, hands the work to the code that does it and turns the result back into JSON,
 * with progress and stop requests passing through the WorkContext. Handlers share no state in
 * memory: pages_step leaves each batch in a scratch file, and document_step reads such files back
 * and joins them. Arguments are checked before the work starts, so a malformed call fails before
 * it writes anything.
 */
#include "produce/production_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <limits>

#include "pdf/source_file.h"
#include "produce/load_files.h"
#include "produce/page_batch.h"
#include "produce/produced_document.h"
#include "produce/production_json.h"
#include "produce/production_plan.h"
#include "produce/repeats.h"
#include "produce/sources.h"
#include "produce/withholding.h"
#include "scrub/scrub.h"
#include "util/file_gate.h"
#include "util/json_fields.h"
#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"
#include "util/unique_fd.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// Page counts arrive as unsigned 32-bit values and are kept as int; this is the largest that
// survives the cast.
constexpr auto kMaxPages = static_cast<std::uint32_t>(std::numeric_limits<int>::max());

// A step's arguments: `what` names the step in messages, which only a
// broken caller ever sees.
Result<const Json*> member(const Json& args, std::string_view step, std::string_view key) {
  // The pointer returned leads into args, so it is good only as long as args is. A key whose value
  // is null counts as present, and its reader has to judge it.
  if (!args.is_object()) return fail(std::string(step) + ": the arguments are not an object");
  auto found = args.find(key);
  if (found == args.end()) {
    return fail(std::string(step) + ": missing argument `" + std::string(key) + "`");
  }
  return &*found;
}

Result<Job> job_arg(const Json& args, std::string_view step) {
  auto value = member(args, step, "job");
  if (!value) return fail(value.error());
  auto job = read_job(**value);
  // The message names the step and the argument before the reader's own reason, as path_arg does
  // for paths.
  if (!job) return fail(std::string(step) + " `job`: " + job.error());
  return job;
}

Result<fs::path> path_arg(const Json& value, std::string_view step, std::string_view key) {
  auto path = path_from_json(value);
  if (!path) return fail(std::string(step) + " `" + std::string(key) + "`: " + path.error());
  return path;
}

// The job's one document, which the page steps are given.
Result<const JobDoc*> only_doc(const Job& job, std::string_view step) {
  // The pointer leads into job, so the caller must keep the job alive while using it; both page
  // steps hold it as a local until they return.
  if (job.docs.size() != 1) return fail(std::string(step) + ": expected one document");
  return &job.docs.front();
}

// The scratch file holds one batch, read once by the assembly and then
// removed: it needs neither a flush to the disk nor a name of its own.
// A failure is told as the failure to write the produced file, which is
// what the user knows of: `output` names it.
Result<void> write_scratch_file(const fs::path& path, const fs::path& output,
                                std::string_view bytes) {
  // Reads errno at the moment it is called, so it has to follow the failed system call with
  // nothing between that could change errno.
  auto failure = [&] {
    return fail("Cannot write " + valid_utf8(output.string()) + ": " + os_error_text(errno));
  };
  UniqueFd fd;
  if (FileGate* gate = file_gate()) {
    // The app made the file for the engine, which cannot.
    auto given = gate->open_to_write(path.native());
    if (!given) return fail(given.error());
    fd = std::move(*given);
  } else {
    // O_EXCL makes the call fail when the path already exists, so an older file is never
    // overwritten. Mode 0600 leaves the file to its owner alone, and O_CLOEXEC keeps the
    // descriptor from programs this process starts.
    fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  }
  if (!fd) return failure();
  // One write may take only part of the bytes, so the loop drops what was written and goes on with
  // the rest. EINTR means a signal came before any byte was written, and the same bytes are tried
  // again.
  while (!bytes.empty()) {
    ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return failure();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Outcome<Json> plan_step(const Json& args, WorkContext& context) {
  auto job = job_arg(args, kPlanStep);
  if (!job) return fail(job.error());
  auto name = member(args, kPlanStep, "folder_name");
  if (!name) return fail(name.error());
  if (!(*name)->is_string()) return fail("produce_plan `folder_name`: expected a string");
  // The folder exactly, which the job's text may not give: see path_to_json.
  auto out_dir_value = member(args, kPlanStep, "out_dir");
  if (!out_dir_value) return fail(out_dir_value.error());
  auto out_dir = path_arg(**out_dir_value, kPlanStep, "out_dir");
  if (!out_dir) return fail(out_dir.error());
  // Replaces whatever folder the job's own text gave, before planning uses it to work out how long
  // a file name may be.
  job->out_dir = out_dir->native();
  // Tells the place being read with no event attached, unlike pages_step, whose event names a
  // finished page.
  auto page_read = [&](const WorkPlace& place) { context.progress(place, std::nullopt); };
  return to_json(
      QM_TRY(plan_production(*job, (*name)->get<std::string>(), context.stop_token(), page_read)));
}

// One batch as the caller asks for it. `counted` is the source's fingerprint and page count as
// they were found earlier, `pages` the half-open range to build, and `number` the number the
// numbering of the batch starts from.
struct BatchArgs {
  CountedSource counted;
  PageRange pages;
  std::uint64_t number = 0;
  fs::path scratch;
  fs::path output;  // the produced file the batch goes into
};

// FieldReader gathers failures, so one look at ok() covers all the fields. The scratch and output
// pointers must not be followed before it.
Result<BatchArgs> batch_args(const Json& args) {
  auto value = member(args, kPagesStep, "batch");
  if (!value) return fail(value.error());
  FieldReader fields(**value, "batch");
  BatchArgs batch;
  batch.counted.sha256 = fields.string("sha256");
  std::uint32_t pages = fields.u32("pages");
  std::uint32_t first = fields.u32("first");
  std::uint32_t end = fields.u32("end");
  batch.number = fields.u64("number");
  const Json* scratch = fields.member("scratch");
  const Json* output = fields.member("output");
  if (!fields.ok()) return fail("produce_pages: " + fields.error());
  auto scratch_path = path_arg(*scratch, kPagesStep, "scratch");
  if (!scratch_path) return fail(scratch_path.error());
  batch.scratch = std::move(*scratch_path);
  auto output_path = path_arg(*output, kPagesStep, "output");
  if (!output_path) return fail(output_path.error());
  batch.output = std::move(*output_path);
  // Refuses an empty or reversed range, such as 4 to 4, and values too large for an int, before
  // the casts below. `first` needs no limit of its own because it is less than `end`. Whether the
  // range lies within the document is left to check_batch_pages, which knows if it is withheld.
  if (first >= end || pages > kMaxPages || end > kMaxPages) {
    return fail("produce_pages: pages outside the document");
  }
  batch.counted.pages = static_cast<int>(pages);
  batch.pages = {static_cast<int>(first), static_cast<int>(end)};
  return batch;
}

// The batch's pages are pages the document takes in the production: its
// own, or the one slip sheet of a withheld document.
Result<void> check_batch_pages(const BatchArgs& batch, const JobDoc& doc) {
  // `end` is exclusive and may equal the count: a document of 10 pages allows [8,10) but not
  // [8,11), and a withheld one allows only [0,1).
  if (batch.pages.end > produced_pages(doc, batch.counted.pages)) {
    return fail("produce_pages: pages outside the document");
  }
  return {};
}

Outcome<Json> pages_step(const Json& args, WorkContext& context) {
  auto job = job_arg(args, kPagesStep);
  if (!job) return fail(job.error());
  auto batch = batch_args(args);
  if (!batch) return fail(batch.error());
  auto doc = only_doc(*job, kPagesStep);
  if (!doc) return fail(doc.error());
  if (auto inside = check_batch_pages(*batch, **doc); !inside) return fail(inside.error());

  // Each call opens the source anew, so the batches of one document can be built in separate
  // processes. The counts given in the arguments go along with the request.
  auto document = QM_TRY(reopen_source(**doc, batch->counted));
  BatchSource source{**doc, document, valid_utf8(final_component((*doc)->path))};
  auto page_built = [&](int index, std::string note) {
    // Where the work goes next, for a watchdog's message.
    int next = std::min(index + 1, batch->pages.end - 1);
    Json event = {{"index", index}};
    if (!note.empty()) event["note"] = std::move(note);
    context.progress({source.name, static_cast<std::uint32_t>(next + 1)}, event);
  };
  auto built =
      build_batch(*job, source, batch->pages, batch->number, page_built, context.stop_token());
  if (!built) return fail(built.error());

  auto bytes = save_output_document(built->document);
  // Saving concerns the batch as a whole, so a failure is put down to its first page.
  if (!bytes) return fail(page_failure(source.name, batch->pages.first, bytes.error()));
  if (auto written = write_scratch_file(batch->scratch, batch->output, *bytes); !written) {
    return fail(written.error());
  }
  // The rows and hidden data are not in the scratch file and reach the caller only through this
  // reply. It is returned after the file is fully written, so a caller that has it can read the
  // file.
  return Json{{"rows", std::move(built->log_rows)}, {"hidden", to_json(built->hidden)}};
}

Outcome<Json> document_step(const Json& args, WorkContext& context) {
  auto job = job_arg(args, kDocumentStep);
  if (!job) return fail(job.error());
  auto doc = only_doc(*job, kDocumentStep);
  if (!doc) return fail(doc.error());
  auto value = member(args, kDocumentStep, "document");
  if (!value) return fail(value.error());
  FieldReader fields(**value, "document");
  const Json* parts = fields.array("parts");
  const Json* folder_value = fields.member("folder");
  std::string name = fields.string("name");
  // The pointers read above are followed only after this check.
  if (!fields.ok()) return fail("produce_document: " + fields.error());
  auto folder = path_arg(*folder_value, kDocumentStep, "folder");
  if (!folder) return fail(folder.error());
  std::string source_name = valid_utf8(final_component((*doc)->path));

  // The batches are joined where their hidden data is removed: one pass
  // over the document's bytes instead of the engine's copy of every page
  // and a save before it.
  std::vector<std::string> batches;
  // The order of `parts` becomes the page order of the document, so the caller must list the
  // batches from first to last. A stop request is noticed before each part is read; the join and
  // the write take no stop token.
  for (const Json& part : *parts) {
    if (context.stop_token().stop_requested()) return fail(kCancelledMessage);
    auto part_path = path_arg(part, kDocumentStep, "parts");
    if (!part_path) return fail(part_path.error());
    auto batch = pdf::read_unfingerprinted(part_path->native());
    if (!batch) return fail(source_name + ": " + batch.error());
    batches.push_back(std::move(*batch));
    // A sign of life for the document as a whole: the join has no pages of its own.
    context.progress({source_name}, std::nullopt);
  }
  auto joined = scrub::join_and_scrub(batches);
  if (!joined) return fail(source_name + ": " + joined.error());
  // Lets go of the batches' bytes before the write, so that they are not held in memory beside the
  // joined document.
  batches.clear();
  auto written = write_produced_bytes(std::move(*joined), *folder, name, **doc);
  if (!written) return fail(written.error());
  // The path goes through path_to_json because the folder's name may not be UTF-8, which a plain
  // JSON string could not carry.
  return Json{{"path", path_to_json(written->path)},
              {"sha256", written->sha256},
              {"source_strings", written->source_strings},
              {"author", written->author},
              {"date", written->date}};
}

Outcome<Json> verify_step(const Json& args, WorkContext& context) {
  auto file_value = member(args, kVerifyStep, "file");
  if (!file_value) return fail(file_value.error());
  auto file = expected_file_from_json(**file_value);
  if (!file) return fail("verify_part `file`: " + file.error());
  auto part_value = member(args, kVerifyStep, "part");
  if (!part_value) return fail(part_value.error());
  auto part = check_part_from_json(**part_value);
  if (!part) return fail("verify_part `part`: " + part.error());

  std::string name = valid_utf8(file->path.filename().string());
  // Raised before each report, so a part whose `first` is 8 reports 9, then 10: the place counts
  // pages from 1. The event sent with it is empty but present, where other steps send none.
  auto page = static_cast<std::uint32_t>(part->first);
  // Each page checked reaches the production's progress.
  FileVerdict verdict = verify_file(
      *file,
      [&] {
        context.progress({name, ++page}, Json::object());
      },
      *part, context.stop_token());
  // A check that was stopped may have covered only some of its pages, so its verdict is dropped
  // and the step reports the cancellation instead.
  if (context.stop_token().stop_requested()) return fail(kCancelledMessage);
  return to_json(verdict);
}

Outcome<Json> load_files_step(const Json& args, WorkContext& context) {
  auto job = job_arg(args, kLoadFilesStep);
  if (!job) return fail(job.error());
  auto folder_value = member(args, kLoadFilesStep, "folder");
  if (!folder_value) return fail(folder_value.error());
  // The folder exactly, also when its name is not UTF-8.
  auto folder = path_arg(**folder_value, kLoadFilesStep, "folder");
  if (!folder) return fail(folder.error());
  auto report_value = member(args, kLoadFilesStep, "report");
  if (!report_value) return fail(report_value.error());
  auto report = state::report_from_json(**report_value);
  if (!report) return fail("write_load_files `report`: " + report.error());

  std::string volume = valid_utf8(folder->filename().string());
  // Counts pages across all the documents, not within one, and so the place is named after the
  // production's folder.
  std::uint32_t pages_read = 0;
  // The result comes back through the report, which this call may fill in; `written` tells only
  // whether it succeeded. A report still without load files becomes null in the reply.
  auto written = add_load_files(*job, *folder, *report, context.stop_token(), [&] {
    context.progress({volume, ++pages_read}, std::nullopt);
  });
  if (!written) return fail(written.error());
  return report->load_files ? state::to_json(*report->load_files) : Json(nullptr);
}

// Works without a plan, so it counts the sources itself. It does not look at
// allow_unredacted_repeats, which makes plan_production skip the same search: the places are
// listed either way.
Outcome<Json> repeats_step(const Json& args, WorkContext& context) {
  auto job = job_arg(args, kRepeatsStep);
  if (!job) return fail(job.error());
  auto counted = QM_TRY(count_sources(*job, context.stop_token()));
  auto page_read = [&](const WorkPlace& place) { context.progress(place, std::nullopt); };
  auto repeats = QM_TRY(find_unredacted_repeats(*job, counted, context.stop_token(), page_read));
  Json list = Json::array();
  // Lists the first kRepeatsListed places in the order found, or all of them when there are fewer.
  // No repeats give an empty list, not an error.
  for (std::size_t i = 0; i < std::min(repeats.size(), kRepeatsListed); ++i) {
    list.push_back(to_json(repeats[i]));
  }
  return Json{{"repeats", std::move(list)}};
}

// A step can be run by name only if it has an entry here. The order does not matter, since
// find_step compares names.
constexpr std::array kSteps{
    Step{kPlanStep, plan_step},
    Step{kPagesStep, pages_step},
    Step{kDocumentStep, document_step},
    Step{kVerifyStep, verify_step},
    Step{kLoadFilesStep, load_files_step},
    Step{kRepeatsStep, repeats_step},
};

}  // namespace

std::span<const Step> production_steps() {
  return kSteps;
}

// The name must match exactly. The pointer leads into the constant table and stays good for the
// life of the program, so callers may keep it but do not own it.
const Step* find_step(std::string_view name) {
  for (const Step& step : kSteps) {
    if (step.name == name) return &step;
  }
  return nullptr;
}

}  // namespace qm::produce
