#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/engine_pool.h"
#include "util/result.h"

namespace qm::commands {

// The app's PDF engine processes, started when a command first needs one.
// Commands that never touch a PDF start none, so the headless front end
// answers them without the cost of an engine.
//
// A start that failed stays failed: every PDF command answers its reason
// ("Could not load the PDF engine: …"), as the library will not appear
// while the program runs.
class PdfEngines {
 public:
  explicit PdfEngines(engine::PoolConfig config) : config_(std::move(config)) {}
  PdfEngines(const PdfEngines&) = delete;
  PdfEngines& operator=(const PdfEngines&) = delete;
  // Waits for a start in the background, then closes the pool.
  ~PdfEngines();

  // The pool, started by the first caller, who waits for the first engine's
  // handshake; callers meanwhile wait for that start.
  Result<engine::EnginePool*> pool();

  // Starts the pool on a thread of its own and tells `started` how it went,
  // on that thread. Once only, from one thread (the window's, as it opens).
  void start_in_background(std::function<void(Result<void>)> started);

  // Whether a start was made, whatever came of it.
  bool start_attempted() const;

 private:
  const engine::PoolConfig config_;
  mutable std::mutex mutex_;
  std::optional<Result<std::unique_ptr<engine::EnginePool>>> pool_;
  std::thread background_;
};

}  // namespace qm::commands
