#include "backend/backend.h"

#include <tuple>

#include "commands/command_table.h"
#include "engine/pool_config.h"
#include "platform/known_folders.h"
#include "platform/process_paths.h"
#include "state/state_file.h"

namespace qm::backend {

Backend::~Backend() {
  dispatcher_.reset();
  engines_.reset();
}

commands::CommandContext Backend::context(Emit emit, std::stop_token stop) {
  commands::CommandContext context;
  context.emit = std::move(emit);
  context.store = store_.get();
  context.telemetry = telemetry_.get();
  context.engines = engines_.get();
  context.stop = std::move(stop);
  return context;
}

std::filesystem::path state_file_path() {
  return platform::application_data_folder() / "Quillmarch" / "state.json";
}

std::unique_ptr<Backend> start_backend(Announce announce) {
  auto path = state_file_path();
  state::remove_stale_temporaries(path);
  std::unique_ptr<Backend> backend(new Backend());
  backend->store_ = std::make_unique<state::Store>(path, state::fresh_state());
  // Reads the file, or keeps an unusable one aside, and writes it at once.
  // A failure here must not keep the program from starting: every command
  // that changes the state reports its own save failure.
  std::ignore = backend->store_->save();
  backend->telemetry_ = std::make_unique<telemetry::UsageTelemetry>(
      telemetry::TelemetryConfig::from_build_and_environment());
  if (announce == Announce::AppOpened) {
    backend->telemetry_->send_event(*backend->store_, "app_opened", Json::object());
  }
  backend->engines_ = std::make_unique<commands::PdfEngines>(
      engine::PoolConfig::from_environment(platform::own_program()));
  backend->dispatcher_ =
      std::make_unique<commands::Dispatcher>(commands::command_table(), commands::kWorkerThreads);
  return backend;
}

}  // namespace qm::backend
