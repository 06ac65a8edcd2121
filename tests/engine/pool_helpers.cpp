#include "engine/pool_helpers.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace qm::testing {

engine::PoolConfig pool_config(unsigned engines, std::chrono::milliseconds timeout) {
  engine::PoolConfig config;
  config.executable = QUILLMARCH_EXE;
  config.engines = engines;
  config.timeout = timeout;
  return config;
}

Json job_json(const std::vector<std::string>& paths, const std::filesystem::path& out_dir) {
  Json docs = Json::array();
  for (const auto& path : paths) docs.push_back({{"path", path}, {"redactions", Json::array()}});
  return {{"docs", std::move(docs)},
          {"bates",
           {{"enabled", true},
            {"prefix", "QM"},
            {"start", 1},
            {"digits", 4},
            {"suffix", ""},
            {"position", "br"},
            {"size", 10},
            {"margin", 18},
            {"legend", ""}}},
          {"out_dir", out_dir.string()},
          {"name_by_bates", false},
          {"dpi", 100}};
}

engine::EngineRequest produce_request(const std::vector<std::string>& paths,
                                      const std::filesystem::path& out_dir) {
  return {"produce", {{"job", job_json(paths, out_dir)}}, {}};
}

AnswerWaiter::AnswerWaiter()
    : promise_(std::make_shared<std::promise<Result<engine::EngineAnswer>>>()),
      future_(promise_->get_future()) {}

engine::DoneCallback AnswerWaiter::callback() {
  return [promise = promise_](Result<engine::EngineAnswer> answer) {
    promise->set_value(std::move(answer));
  };
}

Result<engine::EngineAnswer> AnswerWaiter::wait(std::chrono::seconds limit) {
  if (future_.wait_for(limit) != std::future_status::ready) {
    return fail("no answer within " + std::to_string(limit.count()) + " seconds");
  }
  return future_.get();
}

namespace {

// The fields of /proc/<pid>/stat after the process's name, which may itself
// hold spaces and parentheses; empty once the process is gone.
std::string stat_after_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  auto name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return {};
  return stat.substr(name_end + 2);
}

}  // namespace

bool process_alive(pid_t pid) {
  std::string fields = stat_after_name(pid);
  return !fields.empty() && fields[0] != 'Z' && fields[0] != 'X';
}

std::uint64_t cpu_ticks(pid_t pid) {
  // The state, then ten more fields before utime and stime.
  std::istringstream fields(stat_after_name(pid));
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  std::uint64_t user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace qm::testing
