/*
 * Holds both ends of one operation, writing a production's load files. add_load_files_on_engine()
 * packs the job, folder and report into JSON and runs the request through the pool;
 * run_write_load_files() unpacks the same three, does the work and answers with the load files'
 * names. The argument keys have to agree between the two functions, as do the answer's fields with
 * load_files_from().
 */
#include "engine/load_files_op.h"

#include "engine/request_set.h"
#include "produce/load_files.h"
#include "produce/production_json.h"
#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::engine {
namespace {

constexpr const char* kOpName = "write_load_files";

Result<state::LoadFiles> load_files_from(const Json& value) {
  FieldReader fields(value, "load files answer");
  state::LoadFiles load_files;
  load_files.dat = fields.string("dat");
  load_files.opt = fields.string("opt");
  load_files.text_dir = fields.string("text_dir");
  // One check after all three reads covers them; on an error the partly filled value is dropped.
  if (!fields.ok()) return fail(fields.error());
  return load_files;
}

}  // namespace

Result<OpOutput> run_write_load_files(const OpInput& input, OpContext& context) {
  auto job_value = input.args.value("job");
  if (!job_value) return fail(job_value.error());
  auto job = produce::read_job(*job_value);
  if (!job) return fail(input.args.invalid("job", job.error()));
  auto folder_value = input.args.value("folder");
  if (!folder_value) return fail(folder_value.error());
  // The folder exactly, also when its name is not UTF-8.
  auto folder = produce::path_from_json(*folder_value);
  if (!folder) return fail(input.args.invalid("folder", folder.error()));
  auto report_value = input.args.value("report");
  if (!report_value) return fail(report_value.error());
  auto report = state::report_from_json(*report_value);
  if (!report) return fail(input.args.invalid("report", report.error()));

  // Only for the progress display, so it may be altered into valid UTF-8, while `folder` keeps its
  // exact name for the work.
  std::string volume = valid_utf8(folder->filename().string());
  std::uint32_t pages_read = 0;
  auto written = produce::add_load_files(*job, *folder, *report, context.stop_token(), [&] {
    // Incremented before it is reported, so the first call shows 1.
    context.progress({volume, ++pages_read}, std::nullopt);
  });
  if (!written) return fail(written.error());
  // `report` is a copy parsed from the arguments, so its new load files have to travel back; null
  // stands for none.
  return OpOutput{report->load_files ? state::to_json(*report->load_files) : Json(nullptr), {}};
}

Result<void> add_load_files_on_engine(EnginePool& pool, const Json& job_value,
                                      const produce::Job& job, const std::filesystem::path& folder,
                                      state::Report& report, std::stop_token stop) {
  // A job that asks for no load files succeeds without using the pool or touching the report.
  if (!job.load_files) return {};
  // The engine works from job_value, while the check above looks at `job`, so both must describe
  // the same job.
  Json args = {{"job", job_value},
               {"folder", produce::path_to_json(folder)},
               {"report", state::to_json(report)}};
  RequestSet requests(pool, std::move(stop));
  auto answer = requests.run({kOpName, std::move(args), {}});
  if (!answer) return fail(answer.error());
  auto load_files = load_files_from(answer->value);
  if (!load_files) return fail(load_files.error());
  // Set only once the answer has been read in full, so a failure leaves the caller's report
  // unchanged.
  report.load_files = std::move(*load_files);
  return {};
}

}  // namespace qm::engine
