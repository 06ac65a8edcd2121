#include "commands/produce_command.h"

#include "produce/pipeline.h"
#include "state/output_root.h"
#include "util/unicode.h"

namespace qm::commands {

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
            return [job = std::move(*job), context]() -> Answer {
              auto report = produce::run_production(job, [&](const produce::ProgressEvent& event) {
                if (context.emit) context.emit("produce-progress", to_json(event));
              });
              if (!report) return fail(report.error());
              if (context.store != nullptr) context.store->insert_report(*report);
              return to_json(*report);
            };
          }};
}

}  // namespace qm::commands
