#pragma once

#include <filesystem>
#include <memory>

#include "state/store.h"
#include "telemetry/usage_telemetry.h"
#include "util/result.h"

namespace qm::app {

// What the commands share for the life of the process.
struct Backend {
  std::unique_ptr<state::Store> store;
  std::unique_ptr<telemetry::UsageTelemetry> telemetry;
};

enum class Announce { AppOpened, Quietly };

// "<application data>/Quillmarch/state.json".
std::filesystem::path state_file_path();

// Binds the PDF engine (its failure is the only one), loads the state and
// saves it at once, so the file and its installation identifier exist from
// the first start, and with AppOpened records that the application opened.
// A state file that cannot be saved is no failure here: the program runs
// with the state it read, and each change reports that it was not saved.
Result<Backend> start_backend(Announce announce);

}  // namespace qm::app
