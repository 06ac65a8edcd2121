#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/protocol.h"
#include "util/error.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::engine {

// A piece of PDF work for an engine: an op of engine_ops.h and its input.
struct EngineRequest {
  std::string op;
  Json args = Json::object();
  std::vector<std::uint8_t> body;
};

// An engine's answer: the op's value and its raw bytes (see engine_ops.h).
struct EngineAnswer {
  Json value;
  std::vector<std::uint8_t> body;
};

// Called with each progress event of the op, on a pool thread; it must
// return quickly, as the engine's next messages wait for it.
using ProgressCallback = std::function<void(const Json& event)>;

// Called once with the answer or the failure, on a pool thread.
using DoneCallback = std::function<void(Outcome<EngineAnswer> answer)>;

}  // namespace qm::engine
