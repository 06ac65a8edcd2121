#include "commands/produce_command.h"

#include "produce/pipeline.h"
#include "state/output_root.h"
#include "util/unicode.h"

namespace qm::commands {
namespace {

// The folder is finished and stays: only its history entry is missing, and
// the message says where to find it.
std::string not_recorded(const state::Report& report, const std::string& error) {
  return "The production was made in " + valid_utf8(report.folder) +
         ", but it could not be recorded in the history: " + error;
}

}  // namespace

Command produce_command() {
  return {"produce", Mode::Worker,
          [](const Args& args, const CommandContext& context) -> Result<Work> {
            auto value = args.value("job");
            if (!value) return fail(value.error());
            auto job = produce::read_job(*value);
            if (!job) return fail(args.invalid("job", job.error()));
            if (is_blank(job->out_dir) && context.store != nullptr) {
              job->out_dir = state::effective_output_root(context.store->snapshot());
            }
            if (!is_blank(job->out_dir)) {
              if (auto usable = state::check_output_folder(job->out_dir); !usable) {
                return fail(args.invalid("job", "job `out_dir`: " + usable.error()));
              }
            }
            return [job = std::move(*job), context]() -> Answer {
              auto progress = [&](const produce::ProgressEvent& event) {
                if (context.emit) context.emit("produce-progress", to_json(event));
              };
              auto report = produce::run_production(job, progress, context.stop);
              if (!report) return fail(report.error());
              if (context.store != nullptr) {
                if (auto saved = context.store->insert_report(*report); !saved) {
                  return fail(not_recorded(*report, saved.error()));
                }
              }
              return to_json(*report);
            };
          }};
}

}  // namespace qm::commands
