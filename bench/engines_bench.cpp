// PDF work on one engine against two: a production with every page
// redacted, a scan of a long document and a burst of page images, each
// through the same engine pool the app uses, timed from the request to the
// answer (the engines are started before the clock runs); then each
// engine's peak resident memory, read from the system before the pool
// closes. bench/engines.sh runs it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_pool.h"
#include "engine/pool_runner.h"
#include "engine/request_set.h"
#include "engine/scan_on_engines.h"
#include "fixtures/pdf_writer.h"
#include "produce/job.h"
#include "produce/production.h"
#include "text_document.h"

namespace {

using namespace qm;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDpi = 200;
constexpr int kBurstPages = 8;
constexpr int kBurstWidth = 1200;

int make_document(const fs::path& path, int pages) {
  testing::write_file(
      path,
      bench::text_document(pages, 10, "the quick brown fox jumps over the lazy dog 0123456789"));
  return 0;
}

// Every page redacted: a box over two lines of its text.
Json job_for(const std::vector<std::string>& documents, int pages, const fs::path& out) {
  Json docs = Json::array();
  for (const std::string& path : documents) {
    Json redactions = Json::array();
    for (int page = 0; page < pages; ++page) {
      redactions.push_back(
          {{"page", page},
           {"rects", Json::array({{{"x", 0.08}, {"y", 0.1}, {"w", 0.6}, {"h", 0.04}}})},
           {"label", "PII"}});
    }
    docs.push_back({{"path", path}, {"redactions", redactions}});
  }
  return {{"docs", docs},
          {"bates",
           {{"enabled", true},
            {"prefix", "BENCH"},
            {"start", 1},
            {"digits", 6},
            {"position", "br"},
            {"size", 10},
            {"margin", 18},
            {"legend", "CONFIDENTIAL"}}},
          {"out_dir", out.string()},
          {"name_by_bates", true},
          {"dpi", kDpi}};
}

// The peak resident memory of the process, in MB, as the system counts it.
long peak_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

void print_result(const char* what, unsigned engines, Clock::duration took,
                  const engine::EnginePool& pool) {
  std::cout << what << " engines=" << engines
            << " seconds=" << std::chrono::duration<double>(took).count() << " peak_mb_per_engine=";
  for (pid_t pid : pool.engine_pids()) std::cout << peak_mb(pid) << ' ';
  std::cout << "\n";
}

int run(const std::string& what, const fs::path& exe, unsigned engines,
        const std::vector<std::string>& rest) {
  engine::PoolConfig config;
  config.executable = exe;
  config.engines = engines;
  auto pool = engine::EnginePool::start(config);
  if (!pool) return std::cerr << pool.error() << "\n", 1;

  std::optional<produce::Job> job;
  if (what == "produce" && rest.size() >= 3) {
    std::vector<std::string> documents(rest.begin() + 2, rest.end());
    auto read = produce::read_job(job_for(documents, std::stoi(rest[0]), rest[1]));
    if (!read) return std::cerr << read.error() << "\n", 1;
    job = std::move(*read);
  }

  auto start = Clock::now();
  std::optional<Clock::duration> pages_built;
  Outcome<engine::EngineAnswer> answer = failure(ErrorKind::Internal, "unknown benchmark " + what);
  if (job) {
    // The app's production, its steps sent to the engines; when the last
    // page is built, what follows is assembly and the check.
    engine::PoolRunner runner(**pool);
    // Events after the last page (the check's) keep its count: the first
    // event that has it is the moment. Events come on the pool's threads.
    std::once_flag built;
    auto report = produce::produce_job(runner, *job, [&](const produce::ProgressEvent& event) {
      if (event.page != event.pages) return;
      std::call_once(built, [&] { pages_built = Clock::now() - start; });
    });
    if (report) {
      answer = engine::EngineAnswer{};
    } else {
      answer = failure(std::move(report.error()));
    }
  } else if (what == "scan" && rest.size() == 1) {
    Json kinds = {"ssn", "email", "phone", "card", "account", "ein", "dob", "date", "address"};
    Json terms = {"fox", "lazy dog", "Page 4\\d\\d", "quick", "01234"};
    answer = engine::scan_on_engines(**pool,
                                     {{"path", rest[0]}, {"kinds", kinds}, {"terms", terms}}, {});
  } else if (what == "images" && rest.size() == 1) {
    // The viewer opening a document asks for its first pages at once.
    engine::RequestSet burst(**pool, {});
    for (int page = 0; page < kBurstPages; ++page) {
      burst.submit(static_cast<std::size_t>(page),
                   {"page_image", {{"path", rest[0]}, {"page", page}, {"width", kBurstWidth}}, {}});
    }
    answer = engine::EngineAnswer{};
    while (burst.outstanding() > 0) {
      auto image = burst.next();
      if (!image.answer) answer = failure(std::move(image.answer.error()));
    }
  }
  auto took = Clock::now() - start;
  if (!answer) return std::cerr << answer.error() << "\n", 1;
  print_result(what.c_str(), engines, took, **pool);
  if (pages_built) {
    std::cout << "  pages built at " << std::chrono::duration<double>(*pages_built).count()
              << " s\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "make-document") {
    return make_document(args[1], std::stoi(args[2]));
  }
  if (args.size() >= 4) {
    return run(args[0], args[1], static_cast<unsigned>(std::stoul(args[2])),
               std::vector<std::string>(args.begin() + 3, args.end()));
  }
  std::cerr << "usage: engines_bench make-document FILE PAGES\n"
               "       engines_bench produce EXE ENGINES PAGES OUT DOCUMENT...\n"
               "       engines_bench scan|images EXE ENGINES DOCUMENT\n";
  return 2;
}
