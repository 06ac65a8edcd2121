#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_pool.h"

namespace qm::testing {

using namespace std::chrono_literals;

// The real executable as the engine, with these limits.
engine::PoolConfig pool_config(unsigned engines, std::chrono::milliseconds timeout = 60s);

// A job in the page's form over the files, Bates numbering on, at 100 dpi.
Json job_json(const std::vector<std::string>& paths, const std::filesystem::path& out_dir);

engine::EngineRequest produce_request(const std::vector<std::string>& paths,
                                      const std::filesystem::path& out_dir);

// A request's answer, collected from the pool's thread.
class AnswerWaiter {
 public:
  AnswerWaiter();
  engine::DoneCallback callback();
  // The answer, or a failure saying none came within `limit`.
  Result<engine::EngineAnswer> wait(std::chrono::seconds limit = 60s);

 private:
  std::shared_ptr<std::promise<Result<engine::EngineAnswer>>> promise_;
  std::future<Result<engine::EngineAnswer>> future_;
};

// Whether the process runs: not gone, and not a zombie waiting to be reaped.
bool process_alive(pid_t pid);

// The processor time the process has used so far, in clock ticks; 0 once
// it is gone.
std::uint64_t cpu_ticks(pid_t pid);

// Checks `condition` every few milliseconds until it holds or `limit` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s);

}  // namespace qm::testing
