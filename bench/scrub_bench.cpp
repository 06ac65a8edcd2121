// The hidden-data scrub of one produced 200-page text document (one page
// in ten redacted, Bates and legend stamped, 200 dpi), beside the
// production that made it and the check that verifies it, in one process
// with Google Benchmark. bench/scrub.sh runs it; the counters give the
// time per page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "fixtures/pdf_writer.h"
#include "pdf/pdfium_search.h"
#include "platform/allocator_tuning.h"
#include "produce/produced_file.h"
#include "scrub/scrub.h"
#include "text_document.h"

namespace {

using namespace qm;
namespace fs = std::filesystem;

constexpr int kPages = 200;

// Filled in by main before any benchmark runs; the benchmarks only read it, so they all work from
// the same source and the same produced bytes.
struct Setup {
  fs::path folder;
  fs::path source;
  std::string produced;  // the pipeline's bytes for the source
};

Setup& setup() {
  static Setup instance;
  return instance;
}

produce::Job job_into(const fs::path& out) {
  produce::Job job = testing::job_for({setup().source.string()}, out);
  // Pages are counted from zero, so this marks 0, 10, 20 up to 190: 20 of the 200 pages, one
  // redaction on each.
  for (std::uint16_t page = 0; page < kPages; page += 10) {
    job.docs[0].redactions.push_back({page, {{0.1f, 0.1f, 0.5f, 0.03f}}, "PII"});
  }
  job.bates.enabled = true;
  job.bates.legend = "CONFIDENTIAL";
  job.dpi = 200;
  return job;
}

// Runs the whole pipeline into `out` and reads the first output file back. setup().source must
// already be set and written, because job_into takes its input from there.
Outcome<std::string> produce_once(const fs::path& out) {
  auto report = testing::produce_job(job_into(out));
  if (!report) return failure(report.error());
  return testing::read_bytes(report->files.at(0).output);
}

void per_page(benchmark::State& state) {
  // The library multiplies the page count by the iterations and divides by the elapsed time, and
  // kInvert turns that rate into seconds per page. Three iterations taking 6 s give 600 / 6 = 100
  // pages a second, shown as 0.01 s.
  state.counters["per_page"] = benchmark::Counter(
      kPages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Production(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    // Each iteration gets a folder of its own, out-0, out-1 and so on, apart from the "out" that
    // main fills.
    auto produced = produce_once(setup().folder / ("out-" + std::to_string(run++)));
    if (!produced) state.SkipWithError(produced.error().message.c_str());
  }
  per_page(state);
}

void Scrub(benchmark::State& state) {
  for (auto _ : state) {
    auto scrubbed = scrub::scrub_pdf(setup().produced);
    if (!scrubbed) state.SkipWithError(scrubbed.error().c_str());
    benchmark::DoNotOptimize(scrubbed);
  }
  per_page(state);
}

void Check(benchmark::State& state) {
  // Scrubbed once outside the loop, so the measured time holds only the search for hidden data.
  auto scrubbed = scrub::scrub_pdf(setup().produced);
  const std::vector<std::string> source_strings = {"A. Person", "Word", "Quarterly figures"};
  for (auto _ : state) {
    auto found = scrub::find_hidden_data(*scrubbed, source_strings);
    if (!found || !found->empty()) state.SkipWithError("the check failed or found hidden data");
    benchmark::DoNotOptimize(found);
  }
  per_page(state);
}

// Real time counts the wall clock, including waits for work on other threads, and the per_page
// rate follows it.
BENCHMARK(Production)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Scrub)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(Check)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  platform::tune_allocator_for_page_work();
  // Initialize takes the benchmark options it knows out of argv, so the count below sees only what
  // is left, the work folder.
  benchmark::Initialize(&argc, argv);
  if (argc != 2) return std::cerr << "usage: scrub_bench [benchmark options] WORK_DIR\n", 2;
  if (auto ready = pdf::init_pdfium(); !ready) return std::cerr << ready.error() << "\n", 1;

  setup().folder = argv[1];
  setup().source = setup().folder / "source.pdf";
  testing::write_file(setup().source, bench::text_document(kPages, 10,
                                                           "the quick brown fox jumps over the "
                                                           "lazy dog 0123456789"));
  auto produced = produce_once(setup().folder / "out");
  if (!produced) return std::cerr << produced.error() << "\n", 1;
  setup().produced = std::move(*produced);
  std::cout << kPages << " pages, " << setup().produced.size() << " bytes produced\n";

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
