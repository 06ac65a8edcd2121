/*
 * Carries out the parts of a production that is split into separate requests: planning it,
 * building one batch of pages, joining a document's batches into its file, and checking part of a
 * file. No state is kept here between requests, so each one brings its arguments in full and has
 * them checked again. The pages of a batch travel through a scratch file that a later request
 * reads, while its log rows and hidden pages go back in the answer.
 */
#include "engine/production_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include "engine/unique_fd.h"
#include "pdf/save.h"
#include "pdf/source_file.h"
#include "produce/page_batch.h"
#include "produce/produced_document.h"
#include "produce/production_json.h"
#include "produce/production_plan.h"
#include "produce/sources.h"
#include "scrub/scrub.h"
#include "util/json_fields.h"
#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::engine {
namespace {

constexpr int kPdf17 = 17;
// Page counts arrive as unsigned 32-bit numbers but are stored as int; this bound keeps the casts
// in batch_args() from changing a value.
constexpr auto kMaxPages = static_cast<std::uint32_t>(std::numeric_limits<int>::max());

Result<produce::Job> job_of(const OpInput& input) {
  auto value = input.args.value("job");
  if (!value) return fail(value.error());
  auto job = produce::read_job(*value);
  if (!job) return fail(input.args.invalid("job", job.error()));
  return job;
}

// The job's document `index`, or the message naming the argument.
Result<const produce::JobDoc*> doc_of(const OpInput& input, const produce::Job& job,
                                      std::string_view key, std::uint64_t index) {
  if (index >= job.docs.size()) return fail(input.args.invalid(key, "no such document"));
  // Points into the caller's job, which must stay alive and keep its `docs` unchanged while the
  // pointer is used.
  return &job.docs[index];
}

// The scratch file holds one batch, read once by the assembly and then
// removed: it needs neither a flush to the disk nor a name of its own.
// A failure is told as the failure to write the produced file, which is
// what the user knows of: `output` names it.
Result<void> write_scratch_file(const std::filesystem::path& path,
                                const std::filesystem::path& output, std::string_view bytes) {
  // Reads errno when it is called, so it has to be called straight after the system call that
  // failed.
  auto failure = [&] {
    return fail("Cannot write " + valid_utf8(output.string()) + ": " + os_error_text(errno));
  };
  // O_EXCL makes the open fail when the name is already taken, so two requests given the same
  // scratch path cannot write into one file.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return failure();
  // write() may take only part of the bytes: if it takes 10000 of 25000, the next turn offers the
  // remaining 15000. A call interrupted before it wrote anything is simply repeated.
  while (!bytes.empty()) {
    ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return failure();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// A path given as production_json.h writes it.
Result<std::filesystem::path> path_arg(const OpInput& input, std::string_view key,
                                       const Json& value) {
  auto path = produce::path_from_json(value);
  if (!path) return fail(input.args.invalid(key, path.error()));
  return path;
}

struct BatchArgs {
  std::uint64_t doc = 0;
  produce::CountedSource counted;
  produce::PageRange pages;
  std::uint64_t number = 0;
  std::filesystem::path scratch;
  std::filesystem::path output;  // the produced file the batch goes into
};

Result<BatchArgs> batch_args(const OpInput& input) {
  auto value = input.args.value("batch");
  if (!value) return fail(value.error());
  FieldReader fields(*value, "batch");
  BatchArgs batch;
  batch.doc = fields.u64("doc");
  batch.counted.sha256 = fields.string("sha256");
  std::uint32_t pages = fields.u32("pages");
  std::uint32_t first = fields.u32("first");
  std::uint32_t end = fields.u32("end");
  batch.number = fields.u64("number");
  const Json* scratch = fields.member("scratch");
  const Json* output = fields.member("output");
  // `scratch` and `output` are followed only after this check, since neither pointer is tested by
  // itself.
  if (!fields.ok()) return fail(input.args.invalid("batch", fields.error()));
  auto scratch_path = path_arg(input, "batch", *scratch);
  if (!scratch_path) return fail(scratch_path.error());
  batch.scratch = std::move(*scratch_path);
  auto output_path = path_arg(input, "batch", *output);
  if (!output_path) return fail(output_path.error());
  batch.output = std::move(*output_path);
  // `first` counts from 0 and `end` is one past the last page. For a document of 10 pages, 5 to 10
  // is accepted, while 5 to 5 (empty) and 8 to 11 (past the end) are refused. Since first < end <=
  // pages <= kMaxPages, one bound on `pages` covers all three casts below.
  if (first >= end || end > pages || pages > kMaxPages) {
    return fail(input.args.invalid("batch", "pages outside the document"));
  }
  batch.counted.pages = static_cast<int>(pages);
  batch.pages = {static_cast<int>(first), static_cast<int>(end)};
  return batch;
}

}  // namespace

Result<OpOutput> run_produce_plan(const OpInput& input, OpContext& context) {
  auto job = job_of(input);
  if (!job) return fail(job.error());
  auto folder_name = input.args.string("folder_name");
  if (!folder_name) return fail(folder_name.error());
  // The folder exactly, which the job's text may not give: see path_to_json.
  auto out_dir_value = input.args.value("out_dir");
  if (!out_dir_value) return fail(out_dir_value.error());
  auto out_dir = path_arg(input, "out_dir", *out_dir_value);
  if (!out_dir) return fail(out_dir.error());
  job->out_dir = out_dir->native();
  auto plan = produce::plan_production(*job, *folder_name, context.stop_token());
  if (!plan) return fail(plan.error());
  return OpOutput{to_json(*plan), {}};
}

Result<OpOutput> run_produce_pages(const OpInput& input, OpContext& context) {
  auto job = job_of(input);
  if (!job) return fail(job.error());
  auto batch = batch_args(input);
  if (!batch) return fail(batch.error());
  auto doc = doc_of(input, *job, "batch", batch->doc);
  if (!doc) return fail(doc.error());

  auto document = produce::reopen_source(**doc, batch->counted);
  if (!document) return fail(document.error());
  produce::BatchSource source{**doc, *document, valid_utf8(final_component((*doc)->path))};
  auto page_built = [&](int index, std::string note) {
    // Where the engine works next, for the watchdog's message.
    int next = std::min(index + 1, batch->pages.end - 1);
    Json event = {{"index", index}};
    if (!note.empty()) event["note"] = std::move(note);
    context.progress({source.name, static_cast<std::uint32_t>(next + 1)}, event);
  };
  auto built = produce::build_batch(*job, source, batch->pages, batch->number, page_built,
                                    context.stop_token());
  if (!built) return fail(built.error());

  auto bytes = pdf::save_document(built->document.handle(), kPdf17);
  // Saving concerns the batch as a whole, so its failure is told under the batch's first page.
  if (!bytes) return fail(produce::page_failure(source.name, batch->pages.first, bytes.error()));
  // The file must be complete before this op answers, because the answer is what allows the
  // document's assembly to be queued.
  if (auto written = write_scratch_file(batch->scratch, batch->output, *bytes); !written) {
    return fail(written.error());
  }
  return OpOutput{{{"rows", std::move(built->log_rows)}, {"hidden", to_json(built->hidden)}}, {}};
}

Result<OpOutput> run_produce_document(const OpInput& input, OpContext& context) {
  auto job = job_of(input);
  if (!job) return fail(job.error());
  auto value = input.args.value("document");
  if (!value) return fail(value.error());
  FieldReader fields(*value, "document");
  std::uint64_t index = fields.u64("doc");
  const Json* parts = fields.array("parts");
  const Json* folder_value = fields.member("folder");
  std::string name = fields.string("name");
  if (!fields.ok()) return fail(input.args.invalid("document", fields.error()));
  auto folder = path_arg(input, "document", *folder_value);
  if (!folder) return fail(folder.error());
  auto doc = doc_of(input, *job, "document", index);
  if (!doc) return fail(doc.error());
  std::string source_name = valid_utf8(final_component((*doc)->path));

  // The batches are joined where their hidden data is removed: one pass
  // over the document's bytes instead of the engine's copy of every page
  // and a save before it.
  std::vector<std::string> batches;
  // The list's order is the order of joining, so the caller must give the parts in page order. All
  // of them are held in memory together until the join is done. For a document without pages the
  // list is empty and the join gets no batches.
  for (const Json& part : *parts) {
    // Looked at before each part is read; after the last one, the join and the write run through
    // without another look.
    if (context.stop_token().stop_requested()) return fail(produce::kCancelledMessage);
    auto part_path = path_arg(input, "document", part);
    if (!part_path) return fail(part_path.error());
    auto batch = pdf::read_unfingerprinted(part_path->native());
    if (!batch) return fail(source_name + ": " + batch.error());
    batches.push_back(std::move(*batch));
    // A sign of life for the document as a whole: the join has no pages of its own.
    context.progress({source_name}, std::nullopt);
  }
  auto joined = scrub::join_and_scrub(batches);
  if (!joined) return fail(source_name + ": " + joined.error());
  // Frees the batches' bytes, which are not needed after the join, before the write begins.
  batches.clear();
  auto written = produce::write_produced_bytes(std::move(*joined), *folder, name, **doc);
  if (!written) return fail(written.error());
  return OpOutput{{{"path", produce::path_to_json(written->path)},
                   {"sha256", written->sha256},
                   {"source_strings", written->source_strings}},
                  {}};
}

Result<OpOutput> run_verify_part(const OpInput& input, OpContext& context) {
  auto file_value = input.args.value("file");
  if (!file_value) return fail(file_value.error());
  auto file = produce::expected_file_from_json(*file_value);
  if (!file) return fail(input.args.invalid("file", file.error()));
  auto part_value = input.args.value("part");
  if (!part_value) return fail(part_value.error());
  auto part = produce::check_part_from_json(*part_value);
  if (!part) return fail(input.args.invalid("part", part.error()));

  std::string name = valid_utf8(file->path.filename().string());
  // Raised by one before each report, so a part whose `first` is 4 reports page 5, then 6.
  std::uint32_t page = static_cast<std::uint32_t>(part->first);
  produce::FileVerdict verdict = produce::verify_file(
      *file,
      [&] {
        context.progress({name, ++page}, std::nullopt);
      },
      *part);
  // The stop token is not handed to verify_file(), so it is looked at here, and after a stop the
  // verdict is dropped in favour of the cancelled message.
  if (context.stop_token().stop_requested()) return fail(produce::kCancelledMessage);
  return OpOutput{produce::to_json(verdict), {}};
}

}  // namespace qm::engine
