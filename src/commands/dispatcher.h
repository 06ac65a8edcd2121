#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/worker_pool.h"
#include "state/store.h"
#include "telemetry/usage_telemetry.h"
#include "util/args.h"
#include "util/error.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::commands {

using Bytes = std::vector<std::uint8_t>;
// JSON already written out as compact text, for answers too large to build
// as a document first.
struct JsonText {
  std::string text;
};
// A successful answer: JSON, or raw bytes (page images).
using Body = std::variant<Json, JsonText, Bytes>;
using Answer = Outcome<Body>;
using Responder = std::function<void(Answer)>;
using Work = std::function<Answer()>;

// Where a command runs: on the caller's thread, or on the worker pool so
// that long work never holds up the caller and several can run at once.
enum class Mode { Inline, Worker };

class PdfEngines;

// What the front end offers every command.
struct CommandContext {
  // Sends an event with a JSON payload to the page (or, headless, to stderr).
  std::function<void(std::string_view event, const Json& payload)> emit;
  state::Store* store = nullptr;
  const telemetry::UsageTelemetry* telemetry = nullptr;
  // The engines that do the PDF work; without them (tests of the command
  // layer) each op runs in this process.
  PdfEngines* engines = nullptr;
  // Requested when the front end is going away: a running production is
  // cancelled as cancel_production cancels it, instead of outliving the window.
  std::stop_token stop;
};

struct Command {
  std::string name;
  Mode mode;
  // Decodes the arguments and answers the work to run, or the argument error.
  std::function<Result<Work>(const Args&, const CommandContext&)> prepare;
};

class Dispatcher {
 public:
  Dispatcher(std::vector<Command> commands, unsigned worker_threads);

  // Runs the command called exactly `name`. `respond` is called once: on
  // this thread for inline commands and for every argument error, on a
  // worker thread for the work of worker commands. Returns false when no
  // command has that name; the answer is then "Command {name} not found".
  bool dispatch(std::string_view name, const Json& args, const CommandContext& context,
                Responder respond);

 private:
  const Command* find(std::string_view name) const;

  std::vector<Command> commands_;
  WorkerPool pool_;
};

}  // namespace qm::commands
