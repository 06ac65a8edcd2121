/*
 * Reads the engine count and the timeout from environment text and builds the pool's
 * configuration. Text must be a whole number from end to end, which is then limited to the allowed
 * range. Missing or malformed text gives the default, not an error, so a mistyped setting still
 * yields a usable configuration.
 */
#include "engine/pool_config.h"

#include <sched.h>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <thread>

namespace qm::engine {
namespace {

std::optional<long long> whole_number(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The end check refuses trailing text and from_chars takes no leading blank or plus sign: "4"
  // gives 4, while "4x", " 4" and a number too large for long long give nothing.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// The cores this process may run on, which a container or `taskset` can
// make fewer than the machine has.
unsigned usable_cores() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned default_engine_count() {
  return std::clamp(usable_cores(), kMinEngines, kMaxEngines);
}

unsigned engine_count_from(std::optional<std::string_view> text) {
  auto number = whole_number(text);
  if (!number) return default_engine_count();
  // Clamped while still signed and wide, so -3 becomes 1 and 5000000000 becomes 4 before the cast
  // could wrap them.
  return static_cast<unsigned>(std::clamp<long long>(*number, kMinEngines, kMaxEngines));
}

std::chrono::seconds engine_timeout_from(std::optional<std::string_view> text) {
  auto number = whole_number(text);
  if (!number || *number <= 0) return kDefaultEngineTimeout;
  return std::chrono::seconds(std::min<long long>(*number, kMaxEngineTimeout.count()));
}

PoolConfig PoolConfig::from_environment(std::filesystem::path executable) {
  PoolConfig config;
  config.executable = std::move(executable);
  config.engines = engine_count_from(environment("QUILLMARCH_ENGINES"));
  config.timeout = engine_timeout_from(environment("QUILLMARCH_ENGINE_TIMEOUT"));
  return config;
}

}  // namespace qm::engine
