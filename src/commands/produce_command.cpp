/*
 * Makes a production from a job, and lets another call stop it. The produce command checks the job
 * and enters it in the shared RunningProductions while still on the dispatching thread. The work
 * then runs on a worker, sends progress to the page and ends in a report, a cancel that takes the
 * folder away when it can be told, or an error. cancel_production reaches the work only through
 * that shared list and the entry's stop token. find_repeats reads the same kind of job but runs a
 * single step, and only the context can stop it.
 */
#include "commands/produce_command.h"

#include <atomic>

#include "commands/cancelled_production.h"
#include "commands/pdf_engines.h"
#include "engine/pool_runner.h"
#include "produce/in_process_runner.h"
#include "produce/job.h"
#include "produce/production.h"
#include "produce/production_steps.h"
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

// Every production goes out from here: on the engines, or in this process
// for a front end without them.
Outcome<state::Report> send_production(const CommandContext& context, const produce::Job& job,
                                       const produce::ProgressSink& progress,
                                       std::stop_token stop) {
  if (context.engines == nullptr) {
    produce::InProcessRunner runner;
    return produce::produce_job(runner, job, progress, std::move(stop));
  }
  auto pool = context.engines->pool();
  if (!pool) return fail(pool.error());
  engine::PoolRunner runner(**pool);
  return produce::produce_job(runner, job, progress, std::move(stop));
}

// A folder that could not be removed does not change the kind of the answer, only its text: the
// cancel message, a space, then the removal error.
Answer cancelled(const CancelledProductionCleanup& cleanup, Reached reached) {
  if (auto removed = cleanup.remove_made_folder(reached); !removed) {
    return failure(ErrorKind::Cancelled,
                   std::string(produce::kCancelledMessage) + " " + removed.error());
  }
  return failure(ErrorKind::Cancelled, produce::kCancelledMessage);
}

// Without a store the report is answered unrecorded. A failed save makes the answer an error
// although the folder exists, so the message has to name it.
Answer recorded(const CommandContext& context, const state::Report& report) {
  if (context.store != nullptr) {
    if (auto saved = context.store->insert_report(report); !saved) {
      return fail(not_recorded(report.folder, saved.error()));
    }
  }
  return to_json(report);
}

Answer produce(const CommandContext& context, const RunningProductions::Entry& entry,
               const produce::Job& job) {
  // The window going away stops the production as cancel_production does.
  std::stop_source own;
  // Either token stops `own`, so the work has one token to watch. A stop requested before this
  // point fires the callback at once.
  std::stop_callback on_close(context.stop, [&own] { own.request_stop(); });
  std::stop_callback on_cancel(entry.stop_token(), [&own] { own.request_stop(); });

  // Must come before the work goes out: a folder made earlier than this listing counts as already
  // there and would not be taken for this production's.
  auto cleanup = CancelledProductionCleanup::before_start(job.out_dir);
  std::atomic<bool> reached = false;
  auto progress = [emit = context.emit, &reached](const produce::ProgressEvent& event) {
    // The first event of any kind sets this; without one, a cancel has to rely on the folder's
    // marker.
    reached.store(true);
    if (emit) emit("produce-progress", to_json(event));
  };
  auto report = send_production(context, job, progress, own.get_token());
  // A production that finished despite a late cancel has a report and is recorded as usual. Once a
  // stop was requested, a failure is answered as a cancel, whatever its reason.
  if (!report && own.stop_requested()) {
    return cancelled(cleanup, reached.load() ? Reached::APage : Reached::NoPage);
  }
  if (!report) return failure(std::move(report.error()));
  return recorded(context, *report);
}

Command produce_command(std::shared_ptr<RunningProductions> running) {
  return {"produce", Mode::Worker,
          [running](const Args& args, const CommandContext& context) -> Result<Work> {
            auto value = args.value("job");
            if (!value) return fail(value.error());
            auto job = produce::read_job(*value);
            if (!job) return fail(args.invalid("job", job.error()));
            // A blank folder takes the state's output root, which then passes the same check as a
            // given one. Without a store it stays blank and is refused below.
            if (is_blank(job->out_dir) && context.store != nullptr) {
              job->out_dir = state::effective_output_root(context.store->snapshot());
            }
            if (!is_blank(job->out_dir)) {
              if (auto usable = state::check_output_folder(job->out_dir); !usable) {
                return fail(args.invalid("job", "job `out_dir`: " + usable.error()));
              }
            }
            if (is_blank(job->out_dir)) return fail(args.invalid("job", "no output folder given"));
            // Listed from now on, so a cancel that comes before the work
            // starts still reaches it.
            return [entry = running->add(), context, job = std::move(*job)]() -> Answer {
              return produce(context, *entry, job);
            };
          }};
}

// Where the job leaves readable what it boxes elsewhere: the list the
// Produce dialog shows, with the rectangles that would box each place.
Answer find_repeats(const CommandContext& context, const produce::Job& job) {
  produce::StepRequest request{std::string(produce::kRepeatsStep), {{"job", to_json(job)}}};
  if (!job.docs.empty()) request.args["path"] = job.docs.front().path;
  Outcome<Json> answer = [&]() -> Outcome<Json> {
    if (context.engines == nullptr) {
      produce::InProcessRunner runner;
      return runner.open(context.stop)->run(std::move(request));
    }
    auto pool = context.engines->pool();
    if (!pool) return fail(pool.error());
    engine::PoolRunner runner(**pool);
    return runner.open(context.stop)->run(std::move(request));
  }();
  if (!answer) return failure(std::move(answer.error()));
  // A missing list is an error, an empty one a valid answer.
  auto repeats = answer->find("repeats");
  if (repeats == answer->end() || !repeats->is_array()) return fail("find_repeats: no list");
  return *repeats;
}

Command find_repeats_command() {
  return {"find_repeats", Mode::Worker,
          [](const Args& args, const CommandContext& context) -> Result<Work> {
            auto value = args.value("job");
            if (!value) return fail(value.error());
            auto job = produce::read_job(*value);
            if (!job) return fail(args.invalid("job", job.error()));
            return
                [context, job = std::move(*job)]() -> Answer { return find_repeats(context, job); };
          }};
}

Command cancel_production_command(std::shared_ptr<RunningProductions> running) {
  return {"cancel_production", Mode::Inline,
          [running](const Args&, const CommandContext&) -> Result<Work> {
            return [running]() -> Answer {
              // This only requests the stops and does not wait for the productions to end, so it
              // can run inline; each production answers its own call.
              running->stop_all();
              return Json(nullptr);
            };
          }};
}

}  // namespace

std::vector<Command> production_commands() {
  // One list for both commands: with two, a cancel would find nothing to stop.
  auto running = std::make_shared<RunningProductions>();
  return {produce_command(running), cancel_production_command(running), find_repeats_command()};
}

}  // namespace qm::commands
