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

// The request a production sends an engine to build every page of the
// file, each with its Bates number, into a scratch file in `out_dir`; it
// reports each page it finishes. A job of `job_json`'s form may be given
// to change its settings or add redactions.
engine::EngineRequest pages_request(const std::string& path, const std::filesystem::path& out_dir,
                                    Json job = nullptr);

// The pages request for a file of write_page_tree_loop(path, 1): its first
// page is redacted, so it is drawn rather than copied and reported done;
// then the copy of the looping page never ends.
engine::EngineRequest stuck_request(const std::string& loop, const std::filesystem::path& out_dir);

// A request's answer, collected from the pool's thread.
class AnswerWaiter {
 public:
  AnswerWaiter();
  engine::DoneCallback callback();
  // The answer, or a failure saying none came within `limit`.
  Outcome<engine::EngineAnswer> wait(std::chrono::seconds limit = 60s);

 private:
  std::shared_ptr<std::promise<Outcome<engine::EngineAnswer>>> promise_;
  std::future<Outcome<engine::EngineAnswer>> future_;
};

// Whether the process runs: not gone, and not a zombie waiting to be reaped.
bool process_alive(pid_t pid);

// The processor time the process has used so far, in clock ticks; 0 once
// it is gone.
std::uint64_t cpu_ticks(pid_t pid);

// Checks `condition` every few milliseconds until it holds or `limit` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s);

}  // namespace qm::testing
