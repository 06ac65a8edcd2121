/*
 * Follows an engine pool through its life: starting, replacing engines that die or misbehave,
 * cancelling, closing, and the sudden death of the process that owns it. Engines are separate
 * processes, so the tests watch their pids from outside and poll with testing::eventually where a
 * change takes time. Shell scripts written by write_script stand in for engines that fail in a
 * chosen way, and StuckJob supplies work that reports one page and then never ends. A test that
 * expects an engine to go must note its pid beforehand, since the pool then lists the replacement.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "engine/engine_messages.h"
#include "engine/engine_pool.h"
#include "engine/hostile_pdfs.h"
#include "engine/pool_helpers.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "fixtures/sample_files.h"
#include "pdf/pdfium.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::sample_files;

// A production's pages that reach a page that never finishes: one sound
// page first, so a progress event says the engine has moved on to the loop.
struct StuckJob {
  // Must stay declared before loop: members are initialised in declaration order, and the path of
  // the loop file is built from this folder.
  fs::path folder;
  // Empty if the fixture could not be made, so tests check it before they use the job.
  std::string loop;
  explicit StuckJob(const std::string& name)
      : folder(testing::fresh_folder(name)),
        loop(testing::write_page_tree_loop(folder / "loop.pdf", 1)) {}
  // Requests from one StuckJob share the same output folder.
  EngineRequest request() const { return testing::stuck_request(loop, folder / "out"); }
};

// A short request that succeeds, used after a disturbance to show that the pool still serves.
EngineRequest doc_info_request() {
  return {"doc_info", {{"path", sample_files().text3}}, {}};
}

std::string write_script(const fs::path& path, const std::string& text) {
  testing::write_file(path, "#!/bin/sh\n" + text + "\n");
  // The script needs the execute permission, or starting it as an engine would fail for the wrong
  // reason.
  fs::permissions(path, fs::perms::owner_all);
  return path.string();
}

TEST(EnginePoolStart, AMissingEngineLibraryIsTheStartUpMessage) {
  std::string library = pdf::pdfium().library_name();
  // The library is hidden by mounting over its path, which a bare name does not give.
  if (!fs::path(library).is_absolute()) GTEST_SKIP() << "the engine was found by bare name";
  // Tries the same unshare options on a harmless command first, so a system that forbids them
  // skips the test and does not fail it.
  if (testing::run_process({"unshare", "-rm", "true"}).exit_code != 0) {
    GTEST_SKIP() << "no private mount namespaces here";
  }
  // The engine runs where the library this process bound reads as empty.
  auto folder = testing::fresh_folder("pool-no-library");
  // Inside sh -c, $0 is the library path and "$@" the real engine with the arguments the pool
  // passed. The bind mount puts /dev/null over the library in a private mount namespace, so this
  // process and others still see the real file.
  auto hidden =
      write_script(folder / "engine-without-library",
                   "exec unshare -rm sh -c 'mount --bind /dev/null \"$0\" && exec \"$@\"' "
                   "'" +
                       library + "' '" QUILLMARCH_EXE "' \"$@\"");
  PoolConfig config = testing::pool_config(2);
  config.executable = hidden;
  auto pool = EnginePool::start(config);
  ASSERT_FALSE(pool);
  EXPECT_TRUE(pool.error().starts_with("Could not load the PDF engine: ")) << pool.error();
  EXPECT_NE(pool.error().find("libpdfium.so"), std::string::npos) << pool.error();
}

TEST(EnginePoolStart, AnEngineThatCannotBeReliedOnIsRefused) {
  auto folder = testing::fresh_folder("pool-hostile-engines");
  struct Case {
    std::string executable;
    std::string error;
  };
  // The four ways to fail: bytes on descriptor 3 that are no valid message, no word at all, death
  // by a signal, and an executable that does not exist. Each has its own reason behind the same
  // opening words.
  const Case cases[] = {
      {write_script(folder / "http", "printf 'HTTP/1.1 200 OK\\r\\n\\r\\n' >&3; sleep 60"),
       "Could not load the PDF engine: it sent a damaged message"},
      {write_script(folder / "silent", "exec sleep 60"),
       "Could not load the PDF engine: it did not start in time"},
      {write_script(folder / "crashing", "kill -SEGV $$"),
       "Could not load the PDF engine: it stopped (SIGSEGV)"},
      {(folder / "missing").string(),
       "Could not load the PDF engine: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    // The silent script sleeps for 60 seconds; the limit of 2s lets the pool give up on it long
    // before.
    PoolConfig config = testing::pool_config(1, 2s);
    config.executable = c.executable;
    auto pool = EnginePool::start(config);
    ASSERT_FALSE(pool) << c.executable;
    EXPECT_EQ(pool.error(), c.error);
  }
}

// Speaks the handshake, then answers the first request with noise.
constexpr const char* kNoisyEngine =
    "printf 'QMF1\\036\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000"
    "{\"kind\":\"handshake\",\"ok\":true}' >&3\n"
    "head -c 1 <&3 >/dev/null\n"
    "printf 'not a frame at all, just noise' >&3\n"
    "exec sleep 60";

TEST(EnginePool, AnEngineThatAnswersNoiseIsReplaced) {
  auto folder = testing::fresh_folder("pool-noisy-engine");
  PoolConfig config = testing::pool_config(1);
  // The script waits for a byte of the request before it sends noise. The start therefore
  // succeeds, and the damage falls on a request in progress.
  config.executable = write_script(folder / "noisy", kNoisyEngine);
  auto pool = EnginePool::start(config);
  ASSERT_TRUE(pool) << pool.error();
  // Noted before the request, because afterwards the list may already hold the replacement.
  pid_t noisy = (*pool)->engine_pids().at(0);
  // Pages count from 0 in requests and from 1 in messages, so page 4 is reported as page 5, and
  // the path is cut to the file name. The script never opens the file, so it need not exist.
  auto answer = (*pool)->run({"page_image", {{"path", "/in/report.pdf"}, {"page", 4}}, {}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "report.pdf, page 5: the PDF engine stopped unexpectedly (it sent a damaged message)");
  EXPECT_FALSE(testing::process_alive(noisy));
  // The replacement runs the same script and gets through the handshake again, so a different pid
  // is all that can be expected of it.
  EXPECT_TRUE(testing::eventually([&] {
    auto engines = (*pool)->engine_pids();
    return engines.size() == 1 && engines[0] != noisy;
  }));
}

TEST(EnginePool, AnIdleEngineThatDiesIsReplaced) {
  auto pool = EnginePool::start(testing::pool_config(1));
  ASSERT_TRUE(pool) << pool.error();
  pid_t first = (*pool)->engine_pids().at(0);
  ::kill(first, SIGKILL);
  // The size alone would not do: until the death is noticed, the list may still hold the old pid.
  EXPECT_TRUE(testing::eventually([&] {
    auto engines = (*pool)->engine_pids();
    return engines.size() == 1 && engines[0] != first;
  }));
  EXPECT_TRUE((*pool)->run(doc_info_request()));
}

TEST(EnginePool, TwoEnginesWorkAtOnceAndCancelledWorkIsKilled) {
  StuckJob stuck("pool-two-at-once");
  ASSERT_FALSE(stuck.loop.empty());
  auto pool = EnginePool::start(testing::pool_config(2));
  ASSERT_TRUE(pool) << pool.error();
  // Both pids must be listed before they are copied, as the copy is used to check that each engine
  // was killed.
  ASSERT_TRUE(testing::eventually([&] { return (*pool)->engine_pids().size() == 2; }));
  std::vector<pid_t> engines = (*pool)->engine_pids();

  // Each production reports its first page and then never ends, so both
  // reporting means both engines work at the same time.
  std::atomic<int> reporting = 0;
  testing::AnswerWaiter first, second;
  RequestId a = (*pool)->submit(
      stuck.request(), [&](const Json&) { ++reporting; }, first.callback());
  RequestId b = (*pool)->submit(
      stuck.request(), [&](const Json&) { ++reporting; }, second.callback());
  // The loop file has one sound page, so each production reports exactly once and the count stops
  // at 2.
  ASSERT_TRUE(testing::eventually([&] { return reporting == 2; }));
  // An engine hears a cancel right after it reports a page. Once both have
  // worked on for a few clock ticks they are past that and in the loop.
  for (pid_t pid : engines) {
    // CPU time grows only while the process computes, so three more ticks show an engine at work
    // and not waiting.
    std::uint64_t reported = testing::cpu_ticks(pid);
    ASSERT_TRUE(testing::eventually([&] { return testing::cpu_ticks(pid) >= reported + 3; }));
  }

  (*pool)->cancel(a);
  (*pool)->cancel(b);
  for (auto* waiter : {&first, &second}) {
    auto answer = waiter->wait(20s);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), kCancelledMessage);
  }
  // Checked without polling: once the cancelled answers are here, the engines must already be
  // gone.
  for (pid_t pid : engines) EXPECT_FALSE(testing::process_alive(pid)) << pid;
  EXPECT_TRUE((*pool)->run(doc_info_request()));
  EXPECT_TRUE(testing::eventually([&] { return (*pool)->engine_pids().size() == 2; }));
}

TEST(EnginePool, AWaitingRequestIsCancelledWithoutAnEngine) {
  StuckJob stuck("pool-cancel-waiting");
  ASSERT_FALSE(stuck.loop.empty());
  auto pool = EnginePool::start(testing::pool_config(1));
  ASSERT_TRUE(pool) << pool.error();
  std::atomic<bool> stuck_reported = false;
  testing::AnswerWaiter stuck_answer, waiting_answer;
  RequestId running = (*pool)->submit(
      stuck.request(), [&](const Json&) { stuck_reported = true; }, stuck_answer.callback());
  // Submitted second to a pool of one engine, so it has to wait behind the production that never
  // ends.
  RequestId waiting = (*pool)->submit(doc_info_request(), {}, waiting_answer.callback());
  ASSERT_TRUE(testing::eventually([&] { return stuck_reported.load(); }));
  pid_t engine = (*pool)->engine_pids().at(0);

  (*pool)->cancel(waiting);
  auto dropped = waiting_answer.wait(5s);
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error(), kCancelledMessage);
  // Dropping a waiting request must not touch the engine, which is busy with the other one.
  EXPECT_TRUE(testing::process_alive(engine));

  (*pool)->cancel(running);
  (*pool)->cancel(running);  // twice, and an unknown one, change nothing
  (*pool)->cancel(987654);
  EXPECT_EQ(stuck_answer.wait(20s).error(), kCancelledMessage);
  // The only engine was killed by the cancel, so this request succeeds only on its replacement.
  EXPECT_TRUE((*pool)->run(doc_info_request()));
}

// An engine hears the cancel after its next page and stops the production
// there, so it is kept rather than killed.
TEST(EnginePool, ACancelledProductionStopsAtItsNextPageAndKeepsItsEngine) {
  auto folder = testing::fresh_folder("pool-cancel-cooperates");
  auto source = testing::write_text_pages(folder / "long.pdf", 80);
  Json job = testing::job_json({source}, folder / "out");
  // Eighty pages at 300 dpi, each with a redaction, keep the production busy, so that the cancel
  // after the first report arrives before the end.
  job["dpi"] = 300;
  for (int page = 0; page < 80; ++page) {
    job["docs"][0]["redactions"].push_back(
        {{"page", page},
         {"rects", Json::array({{{"x", 0.1}, {"y", 0.1}, {"w", 0.5}, {"h", 0.1}}})},
         {"label", "PII"}});
  }
  EngineRequest request = testing::pages_request(source, folder / "out", job);
  auto pool = EnginePool::start(testing::pool_config(1));
  ASSERT_TRUE(pool) << pool.error();
  pid_t engine = (*pool)->engine_pids().at(0);

  std::atomic<int> pages = 0;
  testing::AnswerWaiter answer;
  RequestId id = (*pool)->submit(
      request, [&](const Json&) { ++pages; }, answer.callback());
  ASSERT_TRUE(testing::eventually([&] { return pages > 0; }));
  (*pool)->cancel(id);
  auto result = answer.wait(20s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kCancelledMessage);
  // The same pid shows that the engine was neither killed nor replaced.
  EXPECT_EQ((*pool)->engine_pids(), std::vector<pid_t>{engine});
  // The iterator throws if the folder is missing, so this also relies on the production having
  // created it before it stopped.
  for (const auto& entry : fs::recursive_directory_iterator(folder / "out")) {
    EXPECT_NE(entry.path().extension(), ".pdf") << "the production ran to its end";
  }
}

TEST(EnginePool, ClosingAnswersEveryRequestAndLeavesNoEngine) {
  StuckJob stuck("pool-close");
  ASSERT_FALSE(stuck.loop.empty());
  auto pool = EnginePool::start(testing::pool_config(2));
  ASSERT_TRUE(pool) << pool.error();
  ASSERT_TRUE(testing::eventually([&] { return (*pool)->engine_pids().size() == 2; }));
  std::vector<pid_t> engines = (*pool)->engine_pids();
  // Four requests for two engines, so closing has to answer running and waiting ones alike.
  std::vector<testing::AnswerWaiter> answers(4);
  for (auto& answer : answers) (*pool)->submit(stuck.request(), {}, answer.callback());
  // The arrow reaches the owning pointer inside the result, so this destroys the pool; (*pool)->
  // must not be used afterwards.
  pool->reset();

  for (auto& answer : answers) {
    auto result = answer.wait(1s);  // given before the pool was gone
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kPoolClosedMessage);
  }
  for (pid_t pid : engines) EXPECT_FALSE(testing::process_alive(pid)) << pid;
}

// An app that is killed cannot kill its engines; they must end by
// themselves, also one that is busy and never reads its socket again.
TEST(EnginePool, NoEngineOutlivesAKilledApp) {
  StuckJob stuck("pool-app-killed");
  ASSERT_FALSE(stuck.loop.empty());
  // Carries the engine pids from the child to this process, which cannot ask a pool that lives in
  // the child.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t app = ::fork();
  // The child plays the app. It leaves through _exit, so it never returns into the test runner it
  // was forked from.
  if (app == 0) {
    ::close(report[0]);
    auto pool = EnginePool::start(testing::pool_config(2));
    if (!pool) ::_exit(1);
    std::atomic<bool> busy = false;
    (*pool)->submit(stuck.request(), [&](const Json&) { busy = true; }, {});
    while (!busy || (*pool)->engine_pids().size() < 2) ::usleep(10'000);
    auto pids = (*pool)->engine_pids();
    [[maybe_unused]] auto written = ::write(report[1], pids.data(), pids.size() * sizeof(pid_t));
    ::close(report[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(report[1]);
  std::vector<pid_t> engines(kMaxEngines);
  // Blocks until the child has written its pids. This process closed its own write end first;
  // while that was open, a child that failed to start its pool could not show up as end of file.
  ssize_t got = ::read(report[0], engines.data(), engines.size() * sizeof(pid_t));
  ::close(report[0]);
  ::kill(app, SIGKILL);
  ::waitpid(app, nullptr, 0);
  // Checked after the child has been killed and reaped, so a short read does not leave it behind.
  ASSERT_EQ(got, static_cast<ssize_t>(2 * sizeof(pid_t)));
  engines.resize(2);
  for (pid_t pid : engines) {
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(pid); })) << pid;
  }
}

}  // namespace
}  // namespace qm::engine
