/*
 * Gives the engine tests their pool settings, requests, a way to wait for an answer, and probes of
 * other processes. Requests are built from a job in JSON, whose source is counted first so that
 * the batch carries its hash and page count. Answers arrive through a callback that fills a
 * promise, and the test waits on the matching future with a limit. The probes read /proc, and a
 * process that has gone counts as not alive and as having used no time.
 */
#include "engine/pool_helpers.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "produce/production_steps.h"
#include "produce/sources.h"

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

// A null job means a plain one for this path alone. Only the first source is counted, and the
// batch covers all its pages: a file of three pages gives first 0 and end 3.
engine::EngineRequest pages_request(const std::string& path, const std::filesystem::path& out_dir,
                                    Json job) {
  if (job.is_null()) job = job_json({path}, out_dir);
  // Counted here as a production's plan counts it; a file that cannot be
  // read is sent with no pages, and the engine refuses it.
  auto read = produce::read_job(job);
  auto counted = read ? produce::count_sources(*read, {}) : Outcome<produce::CountedSources>();
  produce::CountedSource source =
      counted && !counted->sources.empty() ? counted->sources.front() : produce::CountedSource{};
  std::filesystem::create_directories(out_dir);
  // The job is moved into the arguments here, so the counting above has to come first.
  Json args = {{"job", std::move(job)},
               {"batch",
                {{"sha256", source.sha256},
                 {"pages", source.pages},
                 {"first", 0},
                 {"end", source.pages},
                 {"number", 1},
                 {"scratch", (out_dir / "batch.pdf").string()},
                 {"output", (out_dir / "produced.pdf").string()}}},
               {"path", path},
               {"page", 0}};
  return {std::string(produce::kPagesStep), std::move(args), {}};
}

// Puts one redaction on page 0 and passes the job on, so pages_request does not build its own. The
// looping page must therefore be the file's first, as it is when the file is made with no sound
// pages.
engine::EngineRequest stuck_request(const std::string& loop, const std::filesystem::path& out_dir) {
  Json job = job_json({loop}, out_dir);
  job["docs"][0]["redactions"] =
      Json::array({{{"page", 0},
                    {"rects", Json::array({{{"x", 0.1}, {"y", 0.1}, {"w", 0.2}, {"h", 0.05}}})},
                    {"label", "PII"}}});
  return pages_request(loop, out_dir, std::move(job));
}

// The future is taken from the promise, so promise_ must stay declared before future_: members are
// initialised in the order of their declaration.
AnswerWaiter::AnswerWaiter()
    : promise_(std::make_shared<std::promise<Outcome<engine::EngineAnswer>>>()),
      future_(promise_->get_future()) {}

// The callback shares ownership of the promise, so an answer that arrives after the waiter has
// timed out and been destroyed still has somewhere to go. It may be called only once, as a second
// set_value throws.
engine::DoneCallback AnswerWaiter::callback() {
  return [promise = promise_](Outcome<engine::EngineAnswer> answer) {
    promise->set_value(std::move(answer));
  };
}

// A timeout leaves the future intact, so the wait can be repeated. A successful wait uses the
// future up, and no other may follow it.
Outcome<engine::EngineAnswer> AnswerWaiter::wait(std::chrono::seconds limit) {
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
  // The last parenthesis ends the name, and the two characters skipped are that parenthesis and a
  // space: "12 (a) b) S 1" gives "S 1".
  auto name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return {};
  return stat.substr(name_end + 2);
}

}  // namespace

// A process that has ended but has not been reaped still has its entry, in state Z, and counts as
// dead here.
bool process_alive(pid_t pid) {
  std::string fields = stat_after_name(pid);
  return !fields.empty() && fields[0] != 'Z' && fields[0] != 'X';
}

std::uint64_t cpu_ticks(pid_t pid) {
  // The state, then ten more fields before utime and stime.
  std::istringstream fields(stat_after_name(pid));
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  // If the process is gone there is nothing to read, so the zeros stand and the sum is 0.
  std::uint64_t user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero.
// The limit cannot interrupt a condition that itself blocks.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace qm::testing
