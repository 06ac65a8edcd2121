#pragma once

#include "engine/sandbox.h"

namespace qm::engine {

// The sandbox the app's engines run in, as the first engine to start
// reported it; until one has, the layers this system would give one.
SandboxLayers engines_sandbox();

// Called with each engine's report as it starts.
void note_engine_sandbox(const SandboxLayers& layers);

}  // namespace qm::engine
