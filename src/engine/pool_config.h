#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qm::engine {

inline constexpr unsigned kMinEngines = 1;
inline constexpr unsigned kMaxEngines = 4;
inline constexpr std::chrono::seconds kDefaultEngineTimeout{60};
// Long enough for any page a person would wait for; keeps deadline sums far
// from overflowing.
inline constexpr std::chrono::seconds kMaxEngineTimeout{24 * 60 * 60};
// How long an engine asked to drop its request may take to answer before it
// is killed instead.
inline constexpr std::chrono::milliseconds kDefaultCancelGrace{1000};

struct PoolConfig {
  std::filesystem::path executable;  // started as `<executable> engine`
  unsigned engines = kMinEngines;
  // How long a request may go without progress before its engine is killed.
  std::chrono::milliseconds timeout = kDefaultEngineTimeout;
  std::chrono::milliseconds cancel_grace = kDefaultCancelGrace;

  // QUILLMARCH_ENGINES and QUILLMARCH_ENGINE_TIMEOUT (seconds) over the defaults.
  static PoolConfig from_environment(std::filesystem::path executable);
};

// One engine per core, within kMinEngines..kMaxEngines.
unsigned default_engine_count();

// An engine count as the environment gives it: an integer, clamped to
// kMinEngines..kMaxEngines; anything else, or nothing, is the default.
unsigned engine_count_from(std::optional<std::string_view> text);

// A timeout in whole seconds as the environment gives it: a positive
// integer, at most kMaxEngineTimeout; anything else, or nothing, is the default.
std::chrono::seconds engine_timeout_from(std::optional<std::string_view> text);

}  // namespace qm::engine
