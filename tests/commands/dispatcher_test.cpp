/*
 * Checks what callers of the dispatcher rely on: exact name lookup, argument errors that stop the
 * work, inline and worker execution, exceptions turned into error answers, and raw bytes passed
 * through. The fixture builds a table of small commands; each handler reads its arguments and
 * returns a closure that does the work, and some closures record their run in the fixture's
 * members. Tests that need an answer on the calling thread pass a callback that fills a local
 * variable, while the others mostly use call, which blocks until the answer comes.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <thread>

#include "commands/call_helper.h"

namespace qm::commands {
namespace {

using testing::call;

// Two worker calls that can only finish when both are running at once.
struct Rendezvous {
  std::mutex mutex;
  std::condition_variable arrived;
  int count = 0;

  // count only grows, so a caller that wakes late still sees the other. The first of two callers
  // waits with count 1; the second raises it to 2 and both return true. If the calls ran one after
  // the other, the first would give up after 10 seconds and return false.
  bool meet(int expected) {
    std::unique_lock lock(mutex);
    ++count;
    arrived.notify_all();
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return count >= expected; });
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Atomic because worker threads raise it while the test thread reads it.
  std::atomic<int> runs{0};
  std::thread::id inline_thread;
  Rendezvous rendezvous;

  // Several handlers capture this, so the dispatcher must not outlive the fixture; each test keeps
  // it as a local. Four workers leave room for the two meet calls, which could not overlap on a
  // single one.
  Dispatcher make() {
    std::vector<Command> table;
    table.push_back(
        {"echo", Mode::Inline, [this](const Args& args, const CommandContext&) -> Result<Work> {
           auto text = args.string("text");
           if (!text) return fail(text.error());
           return [this, text = *text]() -> Answer {
             inline_thread = std::this_thread::get_id();
             return Json(text);
           };
         }});
    table.push_back(
        {"counted", Mode::Worker, [this](const Args& args, const CommandContext&) -> Result<Work> {
           auto page = args.u16("page");
           if (!page) return fail(page.error());
           return [this]() -> Answer {
             ++runs;
             return Json(nullptr);
           };
         }});
    table.push_back({"boom", Mode::Worker, [](const Args&, const CommandContext&) -> Result<Work> {
                       return []() -> Answer { throw std::runtime_error("index out of bounds"); };
                     }});
    table.push_back(
        {"boom_inline", Mode::Inline, [](const Args&, const CommandContext&) -> Result<Work> {
           // An int carries no what() text, so the error can only name the command.
           return []() -> Answer { throw 42; };
         }});
    table.push_back(
        {"meet", Mode::Worker, [this](const Args&, const CommandContext&) -> Result<Work> {
           return [this]() -> Answer { return Json(rendezvous.meet(2)); };
         }});
    table.push_back({"bytes", Mode::Worker, [](const Args&, const CommandContext&) -> Result<Work> {
                       return []() -> Answer { return Bytes{0xFF, 0xD8}; };
                     }});
    return Dispatcher(std::move(table), 4);
  }
};

TEST_F(DispatcherTest, MatchesNamesExactly) {
  auto dispatcher = make();
  for (const char* name : {"Echo", "echo ", "", "ECHO"}) {
    Answer answer;
    // The callback writes to a local by reference and the test reads it straight after, which
    // works because an unknown name is answered before dispatch returns.
    bool recognised =
        dispatcher.dispatch(name, Json::object(), {}, [&](Answer a) { answer = std::move(a); });
    EXPECT_FALSE(recognised) << name;
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Command " + std::string(name) + " not found");
  }
}

TEST_F(DispatcherTest, InlineCommandsAnswerOnTheCallingThread) {
  auto dispatcher = make();
  Answer answer;
  dispatcher.dispatch("echo", *parse_json(R"({"text":"hi"})"), {},
                      [&](Answer a) { answer = std::move(a); });
  ASSERT_TRUE(answer) << answer.error();  // answered before dispatch returned
  EXPECT_EQ(std::get<Json>(*answer), "hi");
  EXPECT_EQ(inline_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, ArgumentErrorsRunNoWork) {
  auto dispatcher = make();
  // A missing page, one past the largest 16-bit value of 65535, and a fraction.
  for (const char* args : {R"({})", R"({"page":65536})", R"({"page":1.5})"}) {
    auto answer = call(dispatcher, "counted", *parse_json(args));
    EXPECT_FALSE(answer) << args;
  }
  EXPECT_EQ(runs.load(), 0);
  EXPECT_TRUE(call(dispatcher, "counted", *parse_json(R"({"page":3})")));
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(DispatcherTest, AFailingCommandBecomesItsErrorAndLaterCallsAreServed) {
  auto dispatcher = make();
  auto worker = call(dispatcher, "boom");
  ASSERT_FALSE(worker);
  EXPECT_EQ(worker.error(), "The command boom failed unexpectedly: index out of bounds");

  auto in_line = call(dispatcher, "boom_inline");
  ASSERT_FALSE(in_line);
  EXPECT_EQ(in_line.error(), "The command boom_inline failed unexpectedly.");

  EXPECT_TRUE(call(dispatcher, "counted", *parse_json(R"({"page":0})")));
}

TEST_F(DispatcherTest, WorkerCommandsRunAtTheSameTime) {
  auto dispatcher = make();
  std::promise<Answer> first;
  // Returns while its worker waits in meet; the second call, made from this same thread, then
  // releases it. The answer comes from another thread, hence the promise.
  dispatcher.dispatch("meet", Json::object(), {}, [&](Answer a) { first.set_value(std::move(a)); });
  auto second = call(dispatcher, "meet");
  auto first_answer = first.get_future().get();
  ASSERT_TRUE(second && first_answer);
  EXPECT_EQ(std::get<Json>(*second), true);
  EXPECT_EQ(std::get<Json>(*first_answer), true);
}

TEST_F(DispatcherTest, RawBytesTravelAsBytes) {
  auto dispatcher = make();
  auto answer = call(dispatcher, "bytes");
  ASSERT_TRUE(answer);
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(std::get<Bytes>(*answer), (Bytes{0xFF, 0xD8}));
}

}  // namespace
}  // namespace qm::commands
