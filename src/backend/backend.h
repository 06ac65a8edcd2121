#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "commands/dispatcher.h"
#include "commands/pdf_engines.h"
#include "state/store.h"
#include "telemetry/usage_telemetry.h"

namespace qm::backend {

enum class Announce { AppOpened, Quietly };

// What the commands share for the life of the process, built in one place
// for the window and the headless front end alike: the state, the usage
// counts, the PDF engines (started when a command first needs one) and the
// dispatcher that runs the commands.
class Backend {
 public:
  using Emit = std::function<void(std::string_view event, const Json& payload)>;

  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  // The dispatcher goes first: its workers may still be waiting on an engine.
  ~Backend();

  commands::Dispatcher& dispatcher() { return *dispatcher_; }
  commands::PdfEngines& engines() { return *engines_; }
  state::Store& store() { return *store_; }

  // What a front end gives every command: events go to `emit`, and a stop
  // requested on `stop` cancels the production running.
  commands::CommandContext context(Emit emit, std::stop_token stop = {});

 private:
  friend std::unique_ptr<Backend> start_backend(Announce announce);
  Backend() = default;

  std::unique_ptr<state::Store> store_;
  std::unique_ptr<telemetry::UsageTelemetry> telemetry_;
  std::unique_ptr<commands::PdfEngines> engines_;
  std::unique_ptr<commands::Dispatcher> dispatcher_;
};

// "<application data>/Quillmarch/state.json".
std::filesystem::path state_file_path();

// Loads the state and saves it at once, so the file and its installation
// identifier exist from the first start, and with AppOpened records that
// the application opened. A state file that cannot be saved is no failure
// here: the program runs with the state it read, and each change reports
// that it was not saved. No engine starts here.
std::unique_ptr<Backend> start_backend(Announce announce);

}  // namespace qm::backend
