/*
 * Checks how the pool's settings are derived from environment text and from the cores this process
 * may use. Unusable text falls back to a default, while a usable number that is too large is
 * brought down to the limit. The affinity test and the environment test change state of the
 * running process and put it back or clear it.
 */
#include "engine/pool_config.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

namespace qm::engine {
namespace {

TEST(PoolConfig, EngineCountsFromTheEnvironmentAreClampedOrIgnored) {
  const unsigned fallback = default_engine_count();
  struct Case {
    std::optional<std::string_view> text;
    unsigned engines;
  };
  // The whole text must be a number, so "2x" and " 2" fall back. A number out of range is clamped,
  // 9 to 4 and -3 to 1, but one too long for an integer counts as unusable and falls back.
  const Case cases[] = {
      {std::nullopt, fallback},
      {"", fallback},
      {"2", 2},
      {"1", 1},
      {"4", 4},
      {"9", 4},
      {"0", 1},
      {"-3", 1},
      {"two", fallback},
      {"2x", fallback},
      {" 2", fallback},
      {"1.5", fallback},
      {"99999999999999999999999", fallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_count_from(c.text), c.engines) << (c.text ? *c.text : "(unset)");
  }
  EXPECT_GE(fallback, kMinEngines);
  EXPECT_LE(fallback, kMaxEngines);
}

TEST(PoolConfig, TimeoutsFromTheEnvironmentArePositiveSeconds) {
  using std::chrono::seconds;
  struct Case {
    std::optional<std::string_view> text;
    seconds timeout;
  };
  // Unlike an engine count, zero or a negative number is not raised to the minimum but gives the
  // default of 60 seconds. Only the upper end is clamped.
  const Case cases[] = {
      {std::nullopt, seconds(60)}, {"5", seconds(5)},   {"1", seconds(1)},
      {"0", seconds(60)},          {"-5", seconds(60)}, {"5s", seconds(60)},
      {"2.5", seconds(60)},        {"", seconds(60)},   {"999999999", kMaxEngineTimeout},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_timeout_from(c.text), c.timeout) << (c.text ? *c.text : "(unset)");
  }
}

TEST(PoolConfig, OneEnginePerCoreThisProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Picks the first core from the set already allowed, since core 0 may be outside it, for example
  // in a container, and asking for a forbidden core alone would fail.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  unsigned on_one_core = default_engine_count();
  ::sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(on_one_core, 1u);
  // The original set has been restored by now, so the count follows it again. More allowed cores
  // than kMaxEngines still give kMaxEngines.
  EXPECT_EQ(default_engine_count(),
            std::clamp<unsigned>(CPU_COUNT(&all), kMinEngines, kMaxEngines));
}

TEST(PoolConfig, ReadsBothVariables) {
  ::setenv("QUILLMARCH_ENGINES", "3", 1);
  ::setenv("QUILLMARCH_ENGINE_TIMEOUT", "7", 1);
  PoolConfig config = PoolConfig::from_environment("/x/quillmarch");
  ::unsetenv("QUILLMARCH_ENGINES");
  ::unsetenv("QUILLMARCH_ENGINE_TIMEOUT");
  EXPECT_EQ(config.engines, 3u);
  EXPECT_EQ(config.timeout, std::chrono::seconds(7));
  EXPECT_EQ(config.executable, "/x/quillmarch");
}

}  // namespace
}  // namespace qm::engine
