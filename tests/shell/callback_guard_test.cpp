/*
 * Runs guard_callback over a table of callables and checks both the value it returns and the text
 * it prints to standard error. A callable that returns has its value passed through, while one
 * that throws gives 0 and a single line with the operation's name and the cause.
 */
#include "shell/callback_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "util/json.h"

namespace qm::shell {
namespace {

TEST(CallbackGuard, AFailureStopsAtTheBoundaryAndIsReported) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int answer;
    // Compared with the whole captured text. In the JSON case 0xE9 at index 3 opens a three-byte
    // sequence, so the full stop at index 4 is the byte reported.
    std::string reported;
  };
  const Case cases[] = {
      {"answers", [] { return 7; }, 7, ""},
      {"std exception", []() -> int { throw std::runtime_error("disk gone"); }, 0,
       "Quillmarch: Dropped files failed unexpectedly: disk gone\n"},
      // What a file name that is not UTF-8 did on its way into JSON.
      {"invalid UTF-8 in JSON",
       []() -> int { return static_cast<int>(Json(std::string("caf\xe9.pdf")).dump().size()); }, 0,
       "Quillmarch: Dropped files failed unexpectedly: [json.exception.type_error.316] invalid "
       "UTF-8 byte at index 4: 0x2E\n"},
      {"message not UTF-8", []() -> int { throw std::runtime_error("caf\xe9"); }, 0,
       "Quillmarch: Dropped files failed unexpectedly: caf\xEF\xBF\xBD\n"},
      {"not an exception class", []() -> int { throw 42; }, 0,
       "Quillmarch: Dropped files failed unexpectedly: an unknown exception\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    // Standard error is captured afresh for each case and taken once, so one report cannot leak
    // into the next.
    int answer = guard_callback("Dropped files", c.body);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.reported) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
  }
}

}  // namespace
}  // namespace qm::shell
