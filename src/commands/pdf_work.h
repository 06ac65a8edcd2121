#pragma once

#include <stop_token>
#include <string_view>

#include "commands/dispatcher.h"
#include "engine/engine_pool.h"

namespace qm::commands {

// Where the commands' PDF work runs. Every PDF command is an engine op of
// the same name (engine/engine_ops.h), given the command's arguments as
// they came, so the op alone decides what they mean.

// Runs the op on the pool and waits for its answer. A stop requested on
// `stop` cancels the request, which then answers the cancel message.
Outcome<engine::EngineAnswer> run_on_pool(engine::EnginePool& pool, std::string_view op,
                                          const Json& args, engine::ProgressCallback progress,
                                          std::stop_token stop = {});

// Runs the op's handler in this process, for a front end without engines
// (tests of the command layer).
Outcome<engine::EngineAnswer> run_in_process(std::string_view op, const Json& args,
                                             const engine::ProgressCallback& progress,
                                             std::stop_token stop = {});

// On the context's engines when it has them, otherwise in this process.
// The engines' start failure is the answer when they cannot start.
Outcome<engine::EngineAnswer> run_pdf_op(const CommandContext& context, std::string_view op,
                                         const Json& args, engine::ProgressCallback progress,
                                         std::stop_token stop = {});

}  // namespace qm::commands
