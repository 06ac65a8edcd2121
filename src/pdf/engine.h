#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "pdf/engine_api.h"
#include "platform/shared_library.h"
#include "util/result.h"

namespace qm::pdf {

// A library with every entry point of EngineApi resolved, not yet initialised.
struct BoundLibrary {
  platform::SharedLibrary library;
  EngineApi api;
};

// Loads `name` (a path or a bare file name) and resolves the whole entry
// point table; one missing entry point fails the binding.
Result<BoundLibrary> bind_library(const std::string& name);

// The initialised PDF engine. Every call goes through `call`, which holds
// the engine lock for that one call only, so concurrent commands interleave
// call by call.
class Engine {
 public:
  explicit Engine(BoundLibrary bound);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  template <typename Fn, typename... Args>
  auto call(Fn EngineApi::*entry, Args&&... args) const {
    std::scoped_lock lock(mutex_);
    return (api_.*entry)(std::forward<Args>(args)...);
  }

  // Runs `work` with the table under one hold of the lock: for call pairs
  // whose second call reads state the first one left behind (the engine's
  // last-error code), which another thread could overwrite between, and for
  // runs of many tiny calls (a page's characters) where taking the lock per
  // call would cost more than the calls. Keep such runs to one page.
  template <typename Work>
  auto locked(Work&& work) const {
    std::scoped_lock lock(mutex_);
    return std::forward<Work>(work)(api_);
  }

  const std::string& library_name() const { return library_.name(); }

 private:
  platform::SharedLibrary library_;
  EngineApi api_;
  mutable std::mutex mutex_;
};

// Stores the process-wide engine. The first engine stored wins; later ones
// are dropped without being used.
void install_engine(std::unique_ptr<Engine> engine);

// Whether start-up has stored the engine.
bool engine_installed();

// The process-wide engine. Reading it before start-up stored it is a
// programming error and throws std::logic_error.
const Engine& engine();

}  // namespace qm::pdf
