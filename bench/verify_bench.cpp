// The cost of the check every production makes of its own files: one
// produced 200-page text document (one page in ten redacted, Bates number
// and legend stamped, 200 dpi) read back from the disk and checked, beside
// the production that made it (which includes that check) and the check
// of the same document produced without redactions. bench/verify.sh runs
// it; the per_page counter gives the time per page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "fixtures/pdf_writer.h"
#include "pdf/document.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_search.h"
#include "platform/allocator_tuning.h"
#include "produce/produced_file.h"
#include "produce/redacted_text.h"
#include "produce/verification.h"
#include "text_document.h"

namespace {

using namespace qm;
namespace fs = std::filesystem;

constexpr int kPages = 200;
constexpr int kRedactedEvery = 10;

struct Setup {
  fs::path folder;
  fs::path source;
  produce::ExpectedFile redacted;  // the file produced with redactions
  produce::ExpectedFile plain;     // and without
};

Setup& setup() {
  static Setup instance;
  return instance;
}

produce::Job job_into(const fs::path& out, bool with_redactions) {
  produce::Job job = testing::job_for({setup().source.string()}, out);
  if (with_redactions) {
    for (std::uint16_t page = 0; page < kPages; page += kRedactedEvery) {
      job.docs[0].redactions.push_back({page, {{0.1f, 0.1f, 0.5f, 0.03f}}, "PII"});
    }
  }
  job.bates.enabled = true;
  job.bates.legend = "CONFIDENTIAL";
  job.dpi = 200;
  return job;
}

// What the production expected of the file it made, rebuilt from the job
// the way the production gathers it.
Outcome<produce::ExpectedFile> produce_once(const fs::path& out, bool with_redactions) {
  produce::Job job = job_into(out, with_redactions);
  auto report = testing::produce_job(job);
  if (!report) return failure(report.error());
  const state::OutFile& file = report->files.at(0);
  produce::ExpectedFile expected{file.output, file.sha256, kPages, file.redactions, {}, {}};
  auto source = pdf::Document::open(setup().source.string());
  if (!source) return failure(source.error());
  for (const produce::Redaction& redaction : job.docs[0].redactions) {
    auto page = source->load_page(redaction.page);
    if (!page) return failure(page.error());
    auto text = pdf::page_text(*page);
    if (!text) return failure(text.error());
    const produce::Redaction* on_page[] = {&redaction};
    expected.redacted_pages.emplace_back(redaction.page, produce::redacted_page(*text, on_page));
  }
  return expected;
}

void per_page(benchmark::State& state) {
  state.counters["per_page"] = benchmark::Counter(
      kPages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ProductionWithItsCheck(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    auto report =
        testing::produce_job(job_into(setup().folder / ("out-" + std::to_string(run++)), true));
    if (!report) state.SkipWithError(report.error().message.c_str());
  }
  per_page(state);
}

void Check(benchmark::State& state, const produce::ExpectedFile& expected) {
  for (auto _ : state) {
    auto verdict = produce::verify_file(expected);
    if (verdict.failure) state.SkipWithError(verdict.failure->second.c_str());
    benchmark::DoNotOptimize(verdict);
  }
  per_page(state);
}

void CheckWithRedactions(benchmark::State& state) {
  Check(state, setup().redacted);
}

void CheckWithoutRedactions(benchmark::State& state) {
  Check(state, setup().plain);
}

BENCHMARK(ProductionWithItsCheck)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CheckWithRedactions)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(CheckWithoutRedactions)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  platform::tune_allocator_for_page_work();
  benchmark::Initialize(&argc, argv);
  if (argc != 2) return std::cerr << "usage: verify_bench [benchmark options] WORK_DIR\n", 2;
  if (auto ready = pdf::init_pdfium(); !ready) return std::cerr << ready.error() << "\n", 1;

  setup().folder = argv[1];
  setup().source = setup().folder / "source.pdf";
  testing::write_file(setup().source, bench::text_document(kPages, 10,
                                                           "the quick brown fox jumps over the "
                                                           "lazy dog 0123456789"));
  auto redacted = produce_once(setup().folder / "redacted", true);
  auto plain = produce_once(setup().folder / "plain", false);
  if (!redacted || !plain) {
    return std::cerr << (redacted ? plain.error() : redacted.error()) << "\n", 1;
  }
  setup().redacted = std::move(*redacted);
  setup().plain = std::move(*plain);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
