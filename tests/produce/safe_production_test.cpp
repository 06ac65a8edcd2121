#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <stop_token>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "pdf/doc_info.h"
#include "pdf/render.h"
#include "produce/produced_file.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;

class SafeProduction : public ::testing::Test {
 protected:
  fs::path folder = testing::fresh_folder(
      std::string("safe-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path out = folder / "out";

  std::string source(const std::string& name, int pages) {
    std::vector<PageSpec> layout(pages);
    for (int i = 0; i < pages; ++i) layout[i].text = {{.text = "page " + std::to_string(i + 1)}};
    auto path = folder / name;
    testing::write_file(path, testing::build_pdf(layout));
    return path.string();
  }

  Outcome<state::Report> run(const Job& job, std::vector<ProgressEvent>* events = nullptr,
                             std::stop_token stop = {},
                             const std::function<void(const ProgressEvent&)>& also = {}) {
    return testing::produce_here(
        job,
        [&](const ProgressEvent& event) {
          if (events != nullptr) events->push_back(event);
          if (also) also(event);
        },
        stop);
  }

  static std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static fs::path only_folder_in(const fs::path& dir) {
    auto names = names_in(dir);
    return names.size() == 1 ? dir / names[0] : fs::path();
  }
};

// What can be known before the first page is checked before the folder is
// made, so a job that cannot succeed leaves nothing behind.
TEST_F(SafeProduction, JobsThatCannotSucceedAreRefusedBeforeAnyFolder) {
  std::string three = source("three.pdf", 3);
  auto reviewed = pdf::doc_info(three);
  ASSERT_TRUE(reviewed) << reviewed.error();
  std::string changed = source("changed.pdf", 3);
  auto reviewed_changed = pdf::doc_info(changed);
  ASSERT_TRUE(reviewed_changed) << reviewed_changed.error();
  // Replaced after review by a one-page file: the redaction on page 3 would vanish.
  source("changed.pdf", 1);

  // The kind of each failure, and the document it is about: its place in
  // the job and its path, or none when the job as a whole is at fault.
  struct Case {
    const char* what;
    std::function<void(Job&)> change;
    std::string error_start;
    ErrorKind kind;
    std::optional<std::uint32_t> doc;
  };
  const std::string gone = (folder / "gone.pdf").string();
  const Case cases[] = {
      {"source changed after it was opened",
       [&](Job& job) {
         job.docs = {{three, {}, reviewed->sha256},
                     {changed, {{2, {{0.1f, 0.1f, 0.2f, 0.1f}}, ""}}, reviewed_changed->sha256}};
       },
       "changed.pdf changed since it was opened. Open it again and check its redactions.",
       ErrorKind::SourceChanged, 1},
      {"last Bates number past 2^64 - 1",
       [](Job& job) { job.bates.start = 18446744073709551614ull; },
       "bates `start`: numbering 3 pages from 18446744073709551614 would pass "
       "18446744073709551615; start at 18446744073709551613 or lower",
       ErrorKind::InvalidArgument, std::nullopt},
      {"4e9 digits", [](Job& job) { job.bates.digits = 4000000000u; },
       "bates `digits`: ", ErrorKind::InvalidArgument, std::nullopt},
      {"NUL in the prefix",
       [](Job& job) {
         job.bates.prefix = std::string("DOC\0x", 5);
         job.bates.enabled = true;
         job.name_by_bates = true;
       },
       "bates `prefix`: contains a NUL character", ErrorKind::InvalidArgument, std::nullopt},
      {"source missing", [&](Job& job) { job.docs[0].path = gone; },
       "Could not open this PDF (No such file or directory (os error 2)).",
       ErrorKind::SourceUnreadable, 0},
  };
  for (const Case& c : cases) {
    Job job = testing::job_for({three}, out);
    c.change(job);
    auto report = run(job);
    ASSERT_FALSE(report) << c.what;
    EXPECT_TRUE(report.error().message.starts_with(c.error_start))
        << c.what << ": " << report.error();
    EXPECT_EQ(wire::name_of(report.error().kind), wire::name_of(c.kind)) << c.what;
    EXPECT_EQ(report.error().doc, c.doc) << c.what;
    if (c.doc) {
      EXPECT_EQ(report.error().path, job.docs[*c.doc].path) << c.what;
    }
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }

  // The same fingerprint on an unchanged file, and numbers up to the very last.
  Job job = testing::job_for({three}, out);
  job.docs[0].sha256 = reviewed->sha256;
  job.bates.start = 18446744073709551613ull;
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->files.at(0).last, "DOC18446744073709551615");
}

// A stop request ends the work at the next page, and the folder says it did
// not finish: it keeps no document half made, nor the batches of one.
TEST_F(SafeProduction, AStopRequestCancelsAtTheNextPage) {
  std::stop_source stop;
  Job job = testing::job_for({source("a.pdf", 2), source("b.pdf", 5)}, out);
  std::vector<ProgressEvent> events;
  auto report = run(job, &events, stop.get_token(), [&](const ProgressEvent& event) {
    if (event.page == 4) stop.request_stop();
  });
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), "The production was cancelled.");
  EXPECT_TRUE(report.error().is(ErrorKind::Cancelled));
  EXPECT_EQ(events.size(), 4u);
  fs::path made = only_folder_in(out);
  EXPECT_EQ(names_in(made), (std::vector<std::string>{"INCOMPLETE.txt"}));
  EXPECT_NE(testing::read_bytes(made / "INCOMPLETE.txt").find("did not finish"), std::string::npos);

  // Requested before the work starts: nothing is made.
  std::stop_source early;
  early.request_stop();
  auto never =
      run(testing::job_for({source("c.pdf", 1)}, folder / "early"), nullptr, early.get_token());
  ASSERT_FALSE(never);
  EXPECT_EQ(never.error(), "The production was cancelled.");
  EXPECT_FALSE(fs::exists(folder / "early"));
}

// A legal 250-byte source name, and a 300-character prefix with naming by
// Bates: both used to run the whole production and then fail to write.
TEST_F(SafeProduction, NamesTooLongForTheFileSystemAreShortened) {
  std::string long_name = std::string(120, 'a') + "\u00e9" + std::string(124, 'z') + ".pdf";
  ASSERT_EQ(long_name.size(), 250u);
  std::string long_source = source(long_name, 2);

  Job by_source = testing::job_for({long_source, long_source}, out / "by source");
  auto report = run(by_source);
  ASSERT_TRUE(report) << report.error();

  Job by_bates = testing::job_for({source("a.pdf", 3), source("b.pdf", 1)}, out / "by bates");
  by_bates.bates.enabled = true;
  by_bates.name_by_bates = true;
  by_bates.bates.prefix = std::string(300, 'P');
  auto numbered = run(by_bates);
  ASSERT_TRUE(numbered) << numbered.error();

  for (const state::Report* made : {&*report, &*numbered}) {
    ASSERT_EQ(made->files.size(), 2u);
    for (const state::OutFile& file : made->files) {
      std::string name = fs::path(file.output).filename().string();
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_EQ(valid_utf8(name), name);
      EXPECT_TRUE(name.ends_with(".pdf")) << name;
      auto check = testing::run_process({"qpdf", "--check", file.output});
      EXPECT_EQ(check.exit_code, 0) << name << check.out;
    }
  }
  // Two files of one source are told apart by the counter, and keep their tail.
  std::string first = fs::path(report->files[0].output).filename().string();
  std::string second = fs::path(report->files[1].output).filename().string();
  EXPECT_TRUE(first.starts_with("aaaa") && first.ends_with("zz (produced).pdf")) << first;
  EXPECT_TRUE(second.ends_with("zz (produced) (2).pdf")) << second;
  // The Bates range stays readable: both numbers whole.
  std::string range = fs::path(numbered->files[0].output).filename().string();
  EXPECT_TRUE(std::regex_search(range, std::regex("P+\u2026P+000001-P+\u2026P+000003\\.pdf$")))
      << range;
  // The logs name the files as they are on disk.
  std::string log = testing::read_bytes(numbered->log);
  EXPECT_NE(log.find(range), std::string::npos) << log;
}

// The page's dimensions and redaction box in inches, and the dpi asked for.
struct LargePage {
  float width_in, height_in;
};

int picture_dpi(const std::string& pdf, float width_in) {
  auto listing = testing::run_process({"pdfimages", "-list", pdf});
  // page num type width height ...
  std::smatch match;
  std::regex row(R"(\n\s*1\s+0\s+image\s+(\d+)\s+(\d+))");
  if (!std::regex_search(listing.out, match, row)) return 0;
  return static_cast<int>(std::lround(std::stod(match[1]) / width_in));
}

// A 34 x 44 inch page with a redaction, asked for at 600 dpi: its picture
// would need far more memory than one render may take. It is drawn at the
// highest resolution that fits, and the progress says so.
TEST_F(SafeProduction, AVeryLargePageIsFlattenedAtTheHighestResolutionThatFits) {
  constexpr LargePage kPage{34, 44};
  auto path = folder / "poster.pdf";
  testing::write_file(path, testing::build_pdf({PageSpec{.width = kPage.width_in * 72,
                                                         .height = kPage.height_in * 72,
                                                         .text = {{.text = "poster"}}}}));
  Job job = testing::job_for({path.string()}, out);
  job.dpi = 600;
  job.docs[0].redactions = {{0, {{0.1f, 0.1f, 0.3f, 0.05f}}, "PII"}};
  std::vector<ProgressEvent> events;
  auto report = run(job, &events);
  ASSERT_TRUE(report) << report.error();
  std::erase_if(events, [](const ProgressEvent& e) { return e.phase != ProgressPhase::Pages; });
  ASSERT_EQ(events.size(), 1u);

  std::smatch note;
  ASSERT_TRUE(std::regex_match(
      events[0].note, note,
      std::regex(R"(poster\.pdf, page 1: flattened at (\d+) dpi instead of 600 dpi, .*)")))
      << events[0].note;
  int dpi = std::stoi(note[1]);
  EXPECT_EQ(picture_dpi(report->files[0].output, kPage.width_in), dpi);
  // The largest that fits: one dpi more would pass the pixel limit.
  auto pixels_at = [&](int at) {
    return std::llround(kPage.width_in * at) * std::llround(kPage.height_in * at);
  };
  EXPECT_LE(pixels_at(dpi), pdf::kMaxRenderPixels);
  EXPECT_GT(pixels_at(dpi + 1), pdf::kMaxRenderPixels);
  auto check = testing::run_process({"qpdf", "--check", report->files[0].output});
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

// A page no resolution can draw: the failure says which file and page, and
// what could not be done, instead of a bare engine error.
TEST_F(SafeProduction, EngineFailuresNameTheFileAndThePage) {
  auto path = folder / "strip.pdf";
  // 13,889 pixels square even at 1 dpi: past the pixel limit at every resolution.
  testing::write_file(
      path, testing::build_pdf({PageSpec{}, PageSpec{.width = 999999, .height = 999999}}));
  Job job = testing::job_for({path.string()}, out);
  job.docs[0].redactions = {{1, {{0.1f, 0.1f, 0.3f, 0.5f}}, ""}};
  auto report = run(job);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), "strip.pdf, page 2: the page is too large to render");
  EXPECT_EQ(names_in(only_folder_in(out)), (std::vector<std::string>{"INCOMPLETE.txt"}));
}

}  // namespace
}  // namespace qm::produce
