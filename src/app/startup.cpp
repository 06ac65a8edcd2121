#include "app/startup.h"

#include <tuple>

#include "pdf/engine_search.h"
#include "platform/known_folders.h"
#include "state/state_file.h"

namespace qm::app {

std::filesystem::path state_file_path() {
  return platform::application_data_folder() / "Quillmarch" / "state.json";
}

Result<Backend> start_backend(Announce announce) {
  if (auto engine = pdf::init_engine(); !engine) return fail(engine.error());

  auto path = state_file_path();
  state::remove_stale_temporaries(path);
  Backend backend;
  backend.store = std::make_unique<state::Store>(path, state::fresh_state());
  // Reads the file, or keeps an unusable one aside, and writes it at once.
  // A failure here must not keep the program from starting: every command
  // that changes the state reports its own save failure.
  std::ignore = backend.store->save();
  backend.telemetry = std::make_unique<telemetry::UsageTelemetry>(
      telemetry::TelemetryConfig::from_build_and_environment());
  if (announce == Announce::AppOpened) {
    backend.telemetry->send_event(*backend.store, "app_opened", Json::object());
  }
  return backend;
}

}  // namespace qm::app
