#include "produce/production.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <sstream>

#include "engine/pool_helpers.h"
#include "engine/pool_runner.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/in_process_runner.h"
#include "produce/incomplete_marker.h"
#include "produce/production_plan.h"
#include "produce/sources.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::read_file;

// A page of text: its number, and a line of personal data that the job redacts.
testing::PageSpec numbered_page(int number) {
  testing::PageSpec page;
  page.text = {{.y = 720, .text = "Page " + std::to_string(number)},
               {.y = 690, .text = "Jane Roe 123-45-6789 wrote page " + std::to_string(number)}};
  return page;
}

std::string write_numbered_pages(const fs::path& path, int pages) {
  std::vector<testing::PageSpec> layout;
  for (int number = 1; number <= pages; ++number) layout.push_back(numbered_page(number));
  testing::write_file(path, testing::build_pdf(layout));
  return path.string();
}

// The job over the files with the line of personal data on every
// `every`-th page redacted.
Json redacting_job(const std::vector<std::string>& paths, const std::vector<int>& pages, int every,
                   const fs::path& out_dir) {
  Json job = testing::job_json(paths, out_dir);
  for (std::size_t doc = 0; doc < paths.size(); ++doc) {
    Json redactions = Json::array();
    for (int page = 0; page < pages[doc]; page += every) {
      redactions.push_back(
          {{"page", page},
           {"rects", Json::array({{{"x", 0.1}, {"y", 0.11}, {"w", 0.6}, {"h", 0.03}}})},
           {"label", "PII"}});
    }
    job["docs"][doc]["redactions"] = std::move(redactions);
  }
  return job;
}

// Produces the job in the page's form with the runner, and answers its
// report as JSON, with the progress events as the page hears them.
Outcome<EngineAnswer> produce_through(produce::Runner& runner, const Json& job,
                                      const std::function<void(const Json&)>& on_event,
                                      std::stop_token stop) {
  auto read = produce::read_job(job);
  if (!read) return fail(read.error());
  auto report = produce::produce_job(
      runner, *read,
      [&](const produce::ProgressEvent& event) {
        if (on_event) on_event(to_json(event));
      },
      std::move(stop));
  if (!report) return failure(std::move(report.error()));
  return EngineAnswer{to_json(*report), {}};
}

Outcome<EngineAnswer> produce_on_engines(EnginePool& pool, const Json& job,
                                         const std::function<void(const Json&)>& on_event,
                                         std::stop_token stop) {
  PoolRunner runner(pool);
  return produce_through(runner, job, on_event, std::move(stop));
}

struct Produced {
  Outcome<EngineAnswer> answer;
  std::vector<Json> events;
};

// With no engines, the production runs in this process.
Produced produce_with(unsigned engines, const Json& job, std::stop_source stop = {},
                      std::function<void(const Json&)> on_event = {},
                      std::chrono::milliseconds timeout = 60s) {
  Produced produced{fail("not run"), {}};
  std::mutex events;
  auto record = [&](const Json& event) {
    std::lock_guard lock(events);
    produced.events.push_back(event);
    if (on_event) on_event(event);
  };
  if (engines == 0) {
    produce::InProcessRunner runner;
    produced.answer = produce_through(runner, job, record, stop.get_token());
    return produced;
  }
  auto pool = EnginePool::start(testing::pool_config(engines, timeout));
  if (!pool) return {fail(pool.error()), {}};
  produced.answer = produce_on_engines(**pool, job, record, stop.get_token());
  return produced;
}

std::string tool_output(const std::vector<std::string>& argv) {
  auto run = testing::run_process(argv);
  EXPECT_EQ(run.exit_code, 0) << argv[0] << ": " << run.err;
  return run.out;
}

int page_count(const std::string& pdf) {
  std::string info = tool_output({"pdfinfo", pdf});
  std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Every page drawn small, in grey: the pictures of the burned boxes, the
// stamps and the text, one file per page.
std::vector<std::string> page_pictures(const std::string& pdf, const fs::path& folder) {
  fs::create_directories(folder);
  tool_output({"pdftoppm", "-r", "12", "-gray", pdf, (folder / "page").string()});
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> pictures;
  for (const fs::path& file : files) pictures.push_back(read_file(file));
  return pictures;
}

const Json& file_entry(const Produced& produced, std::size_t index) {
  return produced.answer->value["files"][index];
}

// Several hundred pages split across two engines come out as one engine
// makes them: the same files, pages, text with its positions (the stamps
// among it), pictures of the pages (the burned boxes among them), logs,
// and progress counting every page once, in order. The long document has
// redacted pages enough for two engines to check it in two parts, and
// their verification log is the one a single pass writes.
TEST(ProductionOnEngines, TwoEnginesProduceWhatOneEngineProduces) {
  auto folder = testing::fresh_folder("engines-produce");
  std::vector<std::string> sources{write_numbered_pages(folder / "long.pdf", 300),
                                   write_numbered_pages(folder / "short.pdf", 5)};
  std::vector<Produced> runs;
  for (unsigned engines : {1u, 2u}) {
    Json job = redacting_job(sources, {300, 5}, 3, folder / ("out-" + std::to_string(engines)));
    runs.push_back(produce_with(engines, job));
    ASSERT_TRUE(runs.back().answer) << engines << " engines: " << runs.back().answer.error();
  }
  const Produced& one = runs[0];
  const Produced& two = runs[1];
  ASSERT_EQ(two.answer->value["files"].size(), 2u);
  for (std::size_t doc = 0; doc < 2; ++doc) {
    EXPECT_EQ(file_entry(two, doc)["sha256"], file_entry(one, doc)["sha256"]) << doc;
  }

  for (Produced* run : {&runs[0], &runs[1]}) {
    std::erase_if(run->events, [](const Json& e) { return e.contains("phase"); });
    ASSERT_EQ(run->events.size(), 305u);
    for (std::size_t i = 0; i < run->events.size(); ++i) {
      EXPECT_EQ(run->events[i]["page"], i + 1);
      EXPECT_EQ(run->events[i]["pages"], 305);
      EXPECT_EQ(run->events[i]["files"], 2);
    }
    EXPECT_TRUE(run->answer->value["verification"]["ok"].get<bool>());
    EXPECT_EQ(run->answer->value["verification"]["redactions"], 102);
    EXPECT_FALSE(fs::exists(fs::path(run->answer->value["folder"].get<std::string>()) /
                            produce::kIncompleteMarkerName));
  }
  EXPECT_EQ(one.events.back()["file"], 1);

  for (const char* log : {"log", "redaction_log"}) {
    EXPECT_EQ(read_file(one.answer->value[log].get<std::string>()),
              read_file(two.answer->value[log].get<std::string>()))
        << log;
  }
  const Json& checked = two.answer->value["verification"];
  EXPECT_EQ(read_file(one.answer->value["verification"]["log"].get<std::string>()),
            read_file(checked["log"].get<std::string>()));
  EXPECT_EQ(one.answer->value["verification"]["characters"], checked["characters"]);
  EXPECT_EQ(checked["pages"], 305);
  ASSERT_EQ(two.answer->value["files"].size(), 2u);
  for (std::size_t doc = 0; doc < 2; ++doc) {
    const Json& a = file_entry(one, doc);
    const Json& b = file_entry(two, doc);
    for (const char* key : {"source", "first", "last", "pages", "redactions"}) {
      EXPECT_EQ(a[key], b[key]) << key;
    }
    std::string pdf_a = a["output"].get<std::string>();
    std::string pdf_b = b["output"].get<std::string>();
    EXPECT_EQ(fs::path(pdf_a).filename(), fs::path(pdf_b).filename());
    EXPECT_EQ(page_count(pdf_a), doc == 0 ? 300 : 5);
    EXPECT_EQ(page_count(pdf_b), doc == 0 ? 300 : 5);
    std::string words_a = tool_output({"pdftotext", "-bbox", pdf_a, "-"});
    EXPECT_EQ(words_a, tool_output({"pdftotext", "-bbox", pdf_b, "-"})) << doc;
    auto pictures = page_pictures(pdf_a, folder / "pictures-1" / std::to_string(doc));
    EXPECT_EQ(pictures.size(), doc == 0 ? 300u : 5u);
    EXPECT_EQ(pictures, page_pictures(pdf_b, folder / "pictures-2" / std::to_string(doc))) << doc;
  }

  // The text itself: every page in order with its stamp, and the redacted
  // line gone from the redacted pages only.
  std::string text =
      tool_output({"pdftotext", file_entry(two, 0)["output"].get<std::string>(), "-"});
  std::size_t page_start = 0;
  for (int number = 1; number <= 300; ++number) {
    std::size_t page_end = text.find('\f', page_start);
    ASSERT_NE(page_end, std::string::npos) << number;
    std::string page = text.substr(page_start, page_end - page_start);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "QM%04d", number);
    EXPECT_NE(page.find("Page " + std::to_string(number) + "\n"), std::string::npos) << page;
    EXPECT_NE(page.find(stamp), std::string::npos) << page;
    bool redacted = (number - 1) % 3 == 0;
    EXPECT_EQ(page.find("123-45-6789") == std::string::npos, redacted) << page;
    page_start = page_end + 1;
  }
}

// The steps run in this process write what the engines write, byte for
// byte: copied pages with their stamps, and pages flattened with their
// boxes burned in. The flattened pages hold drawings but no text: this test
// process links the system's FreeType, whose symbols take the place of the
// engine library's own, so glyphs it draws differ from an engine's at
// their edges.
TEST(ProductionOnEngines, ThisProcessWritesTheBytesTheEnginesWrite) {
  auto folder = testing::fresh_folder("engines-same-bytes");
  std::vector<testing::PageSpec> drawings(12);
  for (testing::PageSpec& page : drawings) {
    page.full_page_image = true;
    page.boxes = {{.box = {100, 500, 300, 560}, .colour = {0.2f, 0.4f, 0.6f}}};
  }
  testing::write_file(folder / "drawings.pdf", testing::build_pdf(drawings));
  std::vector<std::string> sources{write_numbered_pages(folder / "letters.pdf", 70),
                                   (folder / "drawings.pdf").string()};
  std::vector<Produced> runs;
  for (unsigned engines : {2u, 0u}) {
    Json job = redacting_job(sources, {0, 12}, 2, folder / ("out-" + std::to_string(engines)));
    for (Json& redaction : job["docs"][1]["redactions"]) redaction["label"] = "";
    job["bates"]["legend"] = "CONFIDENTIAL";
    job["searchable_redacted"] = false;
    runs.push_back(produce_with(engines, job));
    ASSERT_TRUE(runs.back().answer) << engines << " engines: " << runs.back().answer.error();
  }
  const Produced& engines = runs[0];
  const Produced& here = runs[1];
  EXPECT_EQ(here.answer->value["verification"]["redactions"], 6);
  for (std::size_t doc = 0; doc < 2; ++doc) {
    EXPECT_EQ(file_entry(here, doc)["sha256"], file_entry(engines, doc)["sha256"]) << doc;
    EXPECT_TRUE(read_file(file_entry(here, doc)["output"].get<std::string>()) ==
                read_file(file_entry(engines, doc)["output"].get<std::string>()))
        << doc;
  }
  EXPECT_EQ(read_file(here.answer->value["redaction_log"].get<std::string>()),
            read_file(engines.answer->value["redaction_log"].get<std::string>()));
}

// `pages` pages of text of which page `looping` (1-based) names itself as
// its /Parent: reading and drawing it work, copying it never ends inside
// the engine.
std::string write_pages_with_a_loop(const fs::path& path, int pages, int looping) {
  std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int number = 1; number <= pages; ++number) {
    int page = static_cast<int>(bodies.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    int parent = number == looping ? page : 2;
    bodies.push_back("<< /Type /Page /Parent " + std::to_string(parent) +
                     " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents " +
                     std::to_string(page + 1) + " 0 R >>");
    bodies.push_back(testing::stream_body(
        "", "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(number) + ") Tj ET"));
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  testing::write_file(path, testing::build_raw_pdf(bodies));
  return path.string();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

fs::path only_folder_in(const fs::path& out) {
  auto names = names_in(out);
  return names.size() == 1 ? out / names.front() : fs::path();
}

// A page deep in a document that hangs its engine fails the production
// with that file and page, while the other engine worked on other batches;
// the folder says why, the scratch files are gone, and the pool serves on.
TEST(ProductionOnEngines, APageThatHangsItsEngineIsNamedWithItsFile) {
  auto folder = testing::fresh_folder("engines-hang");
  std::vector<std::string> sources{write_numbered_pages(folder / "before.pdf", 40),
                                   write_pages_with_a_loop(folder / "mixed.pdf", 100, 70)};
  // Page 69 is redacted, so the copied run that reaches the loop starts at it.
  Json job = testing::job_json(sources, folder / "out");
  job["docs"][1]["redactions"] =
      Json::array({{{"page", 68},
                    {"rects", Json::array({{{"x", 0.1}, {"y", 0.1}, {"w", 0.2}, {"h", 0.05}}})},
                    {"label", "PII"}}});
  auto pool = EnginePool::start(testing::pool_config(2, 2s));
  ASSERT_TRUE(pool) << pool.error();

  auto answer = produce_on_engines(**pool, job, {}, {});
  ASSERT_FALSE(answer);
  const std::string message =
      "mixed.pdf, page 70: the PDF engine stopped responding, so this file cannot be processed.";
  EXPECT_EQ(answer.error(), message);
  EXPECT_TRUE(answer.error().is(ErrorKind::EngineLost));
  EXPECT_EQ(answer.error().doc, 1u);
  EXPECT_EQ(answer.error().path, sources[1]);
  fs::path made = only_folder_in(folder / "out");
  ASSERT_FALSE(made.empty());
  std::string marker = read_file(made / produce::kIncompleteMarkerName);
  EXPECT_TRUE(marker.find(message) != std::string::npos) << marker;
  for (const std::string& name : names_in(made)) {
    EXPECT_FALSE(name.starts_with(".pages-")) << name;
  }

  auto next = produce_on_engines(**pool, testing::job_json({sources[0]}, folder / "next"), {}, {});
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->value["files"][0]["pages"], 40);
}

// A stop request in the middle of the pages ends the production at once,
// on every engine, with the cancel message; the engines serve on.
TEST(ProductionOnEngines, AStopMidwayEndsTheWorkOnEveryEngine) {
  auto folder = testing::fresh_folder("engines-stop");
  std::string source = write_numbered_pages(folder / "long.pdf", 400);
  Json job = redacting_job({source}, {400}, 1, folder / "out");
  auto pool = EnginePool::start(testing::pool_config(2));
  ASSERT_TRUE(pool) << pool.error();

  std::stop_source stop;
  std::atomic<int> events = 0;
  auto answer = produce_on_engines(
      **pool, job,
      [&](const Json&) {
        if (++events == 30) {
          stop.request_stop();
        }
      },
      stop.get_token());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), produce::kCancelledMessage);
  EXPECT_TRUE(answer.error().is(ErrorKind::Cancelled));
  EXPECT_LT(events.load(), 400);
  fs::path made = only_folder_in(folder / "out");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(names_in(made), std::vector<std::string>{std::string(produce::kIncompleteMarkerName)});

  auto info = (*pool)->run({"doc_info", {{"path", source}}, {}});
  EXPECT_TRUE(info) << info.error();
}

// Batches cover every page once, in order, none larger than the most a
// batch may hold, and a long document gives enough of them for four
// engines to share it evenly.
TEST(ProductionOnEngines, BatchesCoverEveryPageOnceInOrder) {
  for (int pages : {0, 1, 3, 4, 5, 31, 32, 33, 64, 200, 257, 1000, 65535}) {
    auto batches = produce::page_batches(pages);
    int next = 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
      EXPECT_EQ(batches[i].first, next) << pages;
      EXPECT_GT(batches[i].end, batches[i].first) << pages;
      EXPECT_LE(batches[i].end - batches[i].first, produce::kMaxBatchPages) << pages;
      if (i + 1 < batches.size()) {
        EXPECT_GE(batches[i].end - batches[i].first, produce::kMinBatchPages) << pages;
      }
      next = batches[i].end;
    }
    EXPECT_EQ(next, pages);
    if (pages >= produce::kSpreadBatches * produce::kMinBatchPages) {
      EXPECT_GE(batches.size(), static_cast<std::size_t>(produce::kSpreadBatches)) << pages;
    }
  }
}

}  // namespace
}  // namespace qm::engine
