/*
 * Runs whole productions and interrupts them: by the cancel command, by the front end's stop
 * token, or by killing the engine processes. Harness plays the front end, with its own store,
 * output folder and dispatcher, and records the progress events a production emits. A test starts
 * a production, acts on its first progress, and then looks at the answer, the output folder and
 * the history. A stopped production leaves no folder, one that fails keeps a marked folder, and
 * neither enters the history.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <future>
#include <iostream>
#include <mutex>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "commands/pdf_engines.h"
#include "commands/production_jobs.h"
#include "engine/hostile_pdfs.h"
#include "engine/pool_helpers.h"
#include "fixtures/pdf_writer.h"

namespace qm::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kCancelled = "The production was cancelled.";

// Where the PDF work runs: in this process, as a front end without engines
// runs it, or on engine processes.
enum class Where { InProcess, Engines };
// What stops the production: the command, or the front end going away.
enum class Stop { CancelCommand, FrontEndGoing };

// A few hundred pages, each redacted, take far longer than a cancel may.
const std::string& long_document() {
  // Written on the first call and shared by the later ones; being static also keeps the returned
  // reference valid.
  static const std::string path =
      testing::write_text_pages(testing::fresh_folder("long-production") / "long.pdf", 300);
  return path;
}

// A front end's view of the production commands, over a state of its own.
class Harness {
 public:
  explicit Harness(Where where) { use(where); }

  void use(Where where) {
    // For work in this process engines stays null, and context() passes that null on.
    if (where == Where::Engines) engines = std::make_unique<PdfEngines>(testing::pool_config(2));
  }

  // The context points into this harness, through the store, the engines and an emit that captures
  // this, so the harness must outlive any production started with it.
  CommandContext context() {
    CommandContext context;
    context.store = &store;
    context.engines = engines.get();
    context.stop = front_end.get_token();
    context.emit = [this](std::string_view event, const Json& payload) {
      std::scoped_lock lock(mutex);
      if (event == "produce-progress") events.push_back(payload);
      // Runs on the emitting thread with the mutex held, so a hook must not lock the mutex or call
      // wait_for_progress. It runs for any event, not just for produce-progress.
      if (on_progress) on_progress();
      progressed.notify_all();
    };
    return context;
  }

  // Returns while the production is still running, unlike produce, which blocks for the answer.
  // The callback shares ownership of the promise, so an answer that comes after the caller has let
  // go of the future still has somewhere to go.
  std::future<Answer> start(const Json& job) {
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    dispatcher.dispatch("produce", {{"job", job}}, context(),
                        [answered](Answer answer) { answered->set_value(std::move(answer)); });
    return future;
  }

  bool wait_for_progress() {
    std::unique_lock lock(mutex);
    // The predicate looks at the recorded events, so progress made before the wait began counts
    // too and a missed wake-up does no harm.
    return progressed.wait_for(lock, 60s, [&] { return !events.empty(); });
  }

  Answer produce(const Json& job) {
    return testing::call(dispatcher, "produce", {{"job", job}}, context());
  }

  // Must stay ahead of out and store, whose initialisers use it.
  fs::path folder = testing::fresh_folder("production-commands");
  fs::path out = folder / "out";
  state::Store store{folder / "state.json", state::State{.install_id = "id"}};
  std::stop_source front_end;
  // Emitting threads read this under the mutex but the tests assign it without, so set it only
  // while no production is running.
  std::function<void()> on_progress;
  std::mutex mutex;
  std::condition_variable progressed;
  std::vector<Json> events;
  std::unique_ptr<PdfEngines> engines;  // before the dispatcher, whose workers use them
  Dispatcher dispatcher{command_table(), 4};
};

TEST(ProductionCommands, AStoppedProductionAnswersCancelledAndLeavesNothing) {
  const std::pair<Where, Stop> cases[] = {
      {Where::InProcess, Stop::CancelCommand},
      {Where::InProcess, Stop::FrontEndGoing},
      {Where::Engines, Stop::CancelCommand},
      {Where::Engines, Stop::FrontEndGoing},
  };
  const std::string& source = long_document();
  for (auto [where, how] : cases) {
    SCOPED_TRACE(std::string(where == Where::Engines ? "engines, " : "in process, ") +
                 (how == Stop::CancelCommand ? "cancel_production" : "front end going"));
    Harness test(where);
    auto answer = test.start(testing::redacted_job({source}, test.out, 300, 200));
    // Waits until a page is finished, so that the stop meets a production with output to clear
    // away and not one still waiting for a worker.
    ASSERT_TRUE(test.wait_for_progress()) << "no page was finished";

    auto asked = std::chrono::steady_clock::now();
    if (how == Stop::CancelCommand) {
      auto cancel =
          testing::call(test.dispatcher, "cancel_production", Json::object(), test.context());
      ASSERT_TRUE(cancel) << cancel.error();
      EXPECT_EQ(std::get<Json>(*cancel), Json(nullptr));
    } else {
      test.front_end.request_stop();
    }
    ASSERT_EQ(answer.wait_for(60s), std::future_status::ready);
    // The time is printed, not checked; the 60-second wait above is the only limit.
    auto waited = std::chrono::steady_clock::now() - asked;
    std::cout << "cancelled after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms\n";

    auto result = answer.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kCancelled);
    // Fewer events than the document's 300 pages show that the production was cut short and did
    // not run to its end.
    EXPECT_LT(test.events.size(), 300u);
    EXPECT_EQ(testing::names_in(test.out), std::vector<std::string>{}) << "the folder stays";
    EXPECT_TRUE(test.store.snapshot().history.empty());
  }
}

TEST(ProductionCommands, ACancelWithNothingRunningChangesNothing) {
  Harness test(Where::Engines);
  auto source = testing::write_text_pages(test.folder / "two.pdf", 2);
  auto idle = testing::call(test.dispatcher, "cancel_production", Json::object(), test.context());
  ASSERT_TRUE(idle) << idle.error();
  EXPECT_EQ(std::get<Json>(*idle), Json(nullptr));

  // Neither the cancel before nor the one after touches this production.
  auto made = test.produce(testing::redacted_job({source}, test.out, 1, 100));
  ASSERT_TRUE(made) << made.error();
  auto after = testing::call(test.dispatcher, "cancel_production", Json::object(), test.context());
  ASSERT_TRUE(after) << after.error();
  auto history = test.store.snapshot().history;
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(std::get<Json>(*made)["folder"], history[0].folder);
  // Two pages numbered from 1 give the range in the file name.
  EXPECT_TRUE(fs::is_regular_file(fs::path(history[0].folder) / "QM000001-QM000002.pdf"));
  EXPECT_EQ(std::get<Json>(*made)["files"][0]["pages"], 2);
}

// The engines die once the first page is made, while the loop file's page
// can never be: the production fails with the cause and keeps its marked
// folder; fresh engines make the next one.
TEST(ProductionCommands, AnEngineKilledMidProductionFailsItAndTheNextSucceeds) {
  Harness test(Where::Engines);
  auto one = testing::write_text_pages(test.folder / "one.pdf", 1);
  auto loop = testing::write_page_tree_loop(test.folder / "loop.pdf");
  ASSERT_FALSE(loop.empty()) << "qpdf could not make the fixture";
  auto pool = test.engines->pool();
  ASSERT_TRUE(pool) << pool.error();
  // Kills every engine at the first progress event, which only one.pdf can bring about, as the
  // page in loop.pdf is never finished. The pool is fetched before the production starts, so that
  // the hook already holds it when that event comes.
  test.on_progress = [pool = *pool] {
    for (pid_t pid : pool->engine_pids()) ::kill(pid, SIGSEGV);
  };

  auto failed = test.produce(testing::redacted_job({one, loop}, test.out, 0, 100));
  ASSERT_FALSE(failed);
  // Whichever file the lost engine was working on is named.
  EXPECT_TRUE(failed.error() == "one.pdf, page 1: the PDF engine stopped unexpectedly (SIGSEGV)" ||
              failed.error() == "loop.pdf, page 1: the PDF engine stopped unexpectedly (SIGSEGV)")
      << failed.error();
  auto left = testing::names_in(test.out);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(test.out / left[0] / "INCOMPLETE.txt"));

  // Otherwise the hook would kill the fresh engines at their first page as well.
  test.on_progress = nullptr;
  auto next = test.produce(testing::redacted_job({one}, test.out, 1, 100));
  ASSERT_TRUE(next) << next.error();
  // The single entry belongs to the second production; the failed one was not recorded.
  ASSERT_EQ(test.store.snapshot().history.size(), 1u);
  EXPECT_EQ(test.store.snapshot().history[0].folder, std::get<Json>(*next)["folder"]);
}

}  // namespace
}  // namespace qm::commands
