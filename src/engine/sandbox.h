#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace qm::engine {

// An engine parses files from the other side of a dispute, so it runs with
// almost nothing to abuse should a crafted file take it over: it reads and
// writes the descriptors the app hands it, reads the fonts and models it
// draws and reads pages with, and writes its reading cache and its own
// scratch folder; it opens no other file, makes no socket, runs no program
// and touches no other process.

// Where an engine may go, and how much memory it may map.
struct SandboxPlan {
  std::vector<std::filesystem::path> read_only;
  std::vector<std::filesystem::path> read_write;
  std::uint64_t memory_cap = 0;  // bytes of address space; 0 for no cap
};

// Which layers of the sandbox a process entered.
struct SandboxLayers {
  bool no_new_privs = false;
  int landlock = 0;  // the Landlock ABI entered; 0 for none
  bool seccomp = false;
  bool limits = false;        // no core dumps, the memory cap
  bool switched_off = false;  // QUILLMARCH_SANDBOX=off

  bool complete() const { return no_new_privs && landlock > 0 && seccomp && limits; }
  friend bool operator==(const SandboxLayers&, const SandboxLayers&) = default;
};

// {"no_new_privs": true, "landlock": 3, "seccomp": true}, with "off": true
// when the sandbox was switched off.
Json to_json(const SandboxLayers& layers);
std::optional<SandboxLayers> sandbox_layers_from_json(const Json& value);

// What the layers mean to a user: "Documents are read in a sandbox." or
// which protection is missing.
std::string describe(const SandboxLayers& layers);

// Enters every layer the kernel offers, in this order: no_new_privs, the
// resource limits, Landlock, the system-call filter. A layer the kernel
// lacks (an old kernel without Landlock, a container that forbids
// seccomp) is left out and the others still entered. Must be called while
// the process has one thread, after everything it loads lazily is loaded.
SandboxLayers enter_sandbox(const SandboxPlan& plan);

// The address-space cap of QUILLMARCH_ENGINE_MEMORY: a whole number of
// bytes, or of KiB, MiB or GiB with a suffix K, M or G; kDefaultMemoryCap
// for nothing or anything else.
inline constexpr std::uint64_t kDefaultMemoryCap = std::uint64_t{4} << 30;
inline constexpr std::uint64_t kMinMemoryCap = std::uint64_t{256} << 20;
std::uint64_t memory_cap_from(std::optional<std::string_view> text);

// QUILLMARCH_SANDBOX=off, for diagnosis only: engines then run with the
// user's full rights.
bool sandbox_switched_off();

// The variable that names an engine's scratch folder, which the app makes
// for it and removes after it.
inline constexpr const char* kScratchVariable = "QUILLMARCH_ENGINE_SCRATCH";

// The engine's plan: the font, model and program-library folders read-only,
// the reading cache and `scratch` read-write, the cap from the environment.
SandboxPlan engine_sandbox_plan(const std::filesystem::path& scratch);

}  // namespace qm::engine
