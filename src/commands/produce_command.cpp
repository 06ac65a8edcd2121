#include "commands/produce_command.h"

#include <atomic>

#include "commands/cancelled_production.h"
#include "commands/pdf_engines.h"
#include "commands/pdf_work.h"
#include "engine/produce_on_engines.h"
#include "produce/job.h"
#include "produce/sources.h"
#include "state/output_root.h"
#include "util/unicode.h"

namespace qm::commands {
namespace {

// The folder is finished and stays: only its history entry is missing, and
// the message says where to find it.
std::string not_recorded(const std::string& folder, const std::string& error) {
  return "The production was made in " + valid_utf8(folder) +
         ", but it could not be recorded in the history: " + error;
}

// The job as the call gave it, with the output folder the production will use.
Json with_output_folder(Json job, const std::string& out_dir) {
  // A job in array form holds its members in the reader's order.
  constexpr std::size_t kOutDirPosition = 2;
  if (job.is_array()) {
    job[kOutDirPosition] = out_dir;
  } else {
    job["out_dir"] = out_dir;
  }
  return job;
}

// Every production goes out from here, its args being {job} with the
// output folder filled in.
Result<engine::EngineAnswer> send_production(const CommandContext& context, const Json& args,
                                             engine::ProgressCallback progress,
                                             std::stop_token stop) {
  if (context.engines == nullptr) return run_in_process("produce", args, progress, stop);
  auto pool = context.engines->pool();
  if (!pool) return fail(pool.error());
  return engine::produce_on_engines(**pool, args, std::move(progress), std::move(stop));
}

Answer cancelled(const CancelledProductionCleanup& cleanup, Reached reached) {
  if (auto removed = cleanup.remove_made_folder(reached); !removed) {
    return fail(std::string(produce::kCancelledMessage) + " " + removed.error());
  }
  return fail(produce::kCancelledMessage);
}

Answer recorded(const CommandContext& context, Json value) {
  auto report = state::report_from_json(value);
  if (!report) {
    return fail("The production's report could not be read: " + report.error());
  }
  if (context.store != nullptr) {
    if (auto saved = context.store->insert_report(*report); !saved) {
      return fail(not_recorded(report->folder, saved.error()));
    }
  }
  return to_json(*report);
}

Answer produce(const CommandContext& context, const RunningProductions::Entry& entry,
               const Json& args, const std::string& out_dir) {
  // The window going away stops the production as cancel_production does.
  std::stop_source own;
  std::stop_callback on_close(context.stop, [&own] { own.request_stop(); });
  std::stop_callback on_cancel(entry.stop_token(), [&own] { own.request_stop(); });

  auto cleanup = CancelledProductionCleanup::before_start(out_dir);
  auto reached = std::make_shared<std::atomic<bool>>(false);
  auto progress = [emit = context.emit, reached](const Json& event) {
    reached->store(true);
    if (emit) emit("produce-progress", event);
  };
  auto answer = send_production(context, args, progress, own.get_token());
  if (!answer && own.stop_requested()) {
    return cancelled(cleanup, reached->load() ? Reached::APage : Reached::NoPage);
  }
  if (!answer) return fail(answer.error());
  return recorded(context, std::move(answer->value));
}

Command produce_command(std::shared_ptr<RunningProductions> running) {
  return {"produce", Mode::Worker,
          [running](const Args& args, const CommandContext& context) -> Result<Work> {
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
            Json sent = args.object();
            sent["job"] = with_output_folder(std::move(*value), job->out_dir);
            // Listed from now on, so a cancel that comes before the work
            // starts still reaches it.
            return [entry = running->add(), context, sent = std::move(sent),
                    out_dir = job->out_dir]() -> Answer {
              return produce(context, *entry, sent, out_dir);
            };
          }};
}

Command cancel_production_command(std::shared_ptr<RunningProductions> running) {
  return {"cancel_production", Mode::Inline,
          [running](const Args&, const CommandContext&) -> Result<Work> {
            return [running]() -> Answer {
              running->stop_all();
              return Json(nullptr);
            };
          }};
}

}  // namespace

std::vector<Command> production_commands() {
  auto running = std::make_shared<RunningProductions>();
  return {produce_command(running), cancel_production_command(running)};
}

}  // namespace qm::commands
