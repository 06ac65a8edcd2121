#include "engine/sandbox_report.h"

#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <mutex>
#include <optional>

#include "engine/landlock.h"

namespace qm::engine {
namespace {

std::mutex mutex;
std::optional<SandboxLayers> reported;  // under mutex

// What an engine started now would enter, asked without starting one. A
// container may still refuse the filter when it is loaded; the first
// engine's report then says so.
SandboxLayers expected_layers() {
  SandboxLayers layers;
  if (sandbox_switched_off()) {
    layers.switched_off = true;
    return layers;
  }
  layers.no_new_privs = true;
  layers.limits = true;
  layers.landlock = landlock_abi();
  layers.seccomp = ::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
  return layers;
}

}  // namespace

SandboxLayers engines_sandbox() {
  {
    std::scoped_lock lock(mutex);
    if (reported) return *reported;
  }
  return expected_layers();
}

void note_engine_sandbox(const SandboxLayers& layers) {
  std::scoped_lock lock(mutex);
  if (!reported) reported = layers;
}

}  // namespace qm::engine
