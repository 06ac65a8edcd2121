/*
 * Runs whole productions of small generated PDFs and tests that the verification at their end
 * passes good output and stops on damaged output. The fixture builds a job, run() sends it through
 * a FaultyRunner into produce_job, and the tests read back the report, the logs and the marker.
 * Faults enter at two points: before_fingerprint edits the PDF's bytes, after_write edits the file
 * on the disk. Other tests use on_submit or the progress callback to count checks or to request a
 * stop at a known moment.
 */
#include "produce/verification.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/hidden_text_pdfs.h"
#include "fixtures/pdf_writer.h"
#include "produce/damaged_output.h"
#include "produce/faulty_runner.h"
#include "produce/incomplete_marker.h"
#include "produce/produced_file.h"
#include "produce/production.h"
#include "produce/production_steps.h"
#include "produce/sources.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;
using testing::Painted;
using testing::PdfBox;

constexpr const char* kAuthor = "Quillmarch Tester";
constexpr const char* kRedactedLine = "Secret Name Here";

// The second line of the first page, in points from the bottom-left corner,
// and as the job gives it, from the top-left corner in fractions.
constexpr PdfBox kBox{60, 642, 300, 666};
// The two forms must stay in step: the top edge is 792 - 666 = 126, the width 300 - 60 = 240 and
// the height 666 - 642 = 24, each divided by the page's 612 by 792 points.
constexpr pdf::Rect kRect{60.0f / 612, 126.0f / 792, 240.0f / 612, 24.0f / 792};

class Verification : public ::testing::Test {
 protected:
  // Named after the running test, so that tests of this fixture do not find each other's output.
  fs::path folder = testing::fresh_folder(
      std::string("verify-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());

  // Two pages, the first with a line under a redaction box; Bates numbers
  // and a legend stamped; its source names an author.
  Job job(const std::string& name = "letter.pdf") {
    // The middle line starts at (72, 650), inside kBox; the lines at 700 and 600 lie above and
    // below it and must survive the redaction.
    PageSpec first{.text = {{.x = 72, .y = 700, .size = 14, .text = "Alpha bravo charlie"},
                            {.x = 72, .y = 650, .size = 14, .text = kRedactedLine},
                            {.x = 72, .y = 600, .size = 14, .text = "delta echo foxtrot"}}};
    PageSpec second{.text = {{.text = "Plain page two"}}};
    auto source = folder / name;
    testing::write_file(source, testing::with_author(testing::build_pdf({first, second}), kAuthor));
    Job job = testing::job_for({source.string()}, folder / "out");
    // Pages are counted from 0 here, while messages and logs count from 1.
    job.docs[0].redactions = {{0, {kRect}, "PII"}};
    job.bates.enabled = true;
    job.bates.legend = "CONFIDENTIAL";
    job.name_by_bates = true;
    return job;
  }

  // With the default faults nothing is injected, so the same path serves the passing and the
  // failing tests.
  Outcome<state::Report> run(const Job& job, const testing::FaultInjection& faults = {}) {
    testing::FaultyRunner runner(faults);
    return produce_job(runner, job, {});
  }

  // Returns the first entry of "out", so it means something only while a test has made one
  // production there. An empty folder gives an empty path, and a missing one makes
  // directory_iterator throw.
  fs::path production_folder() {
    for (const auto& entry : fs::directory_iterator(folder / "out")) return entry.path();
    return {};
  }
};

TEST_F(Verification, ACleanProductionPassesAndSaysWhatItExamined) {
  auto report = run(job());
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->verification);
  const state::Verification& verification = *report->verification;
  EXPECT_TRUE(verification.ok);
  EXPECT_EQ(verification.files, 1u);
  EXPECT_EQ(verification.pages, 2u);
  EXPECT_EQ(verification.redactions, 1u);
  // The searchable words of the redacted page: "Alpha bravo charlie" and
  // "delta echo foxtrot", without the label and stamps the program wrote.
  EXPECT_EQ(verification.characters, 33u);
  EXPECT_EQ(verification.log, (production_folder() / "Verification log.csv").string());
  // The whole log is compared, so a new column or another number format must be changed here too.
  // The zeros and the 100.0% are the passing values that the faults of the next test disturb.
  EXPECT_EQ(testing::read_bytes(verification.log),
            "Produced File,Pages,Redactions,SHA-256 Matches,Annotations,Characters Under Boxes,"
            "Redacted Strings Found,Dark Coverage,Hidden Data,Result\n"
            "DOC000001-DOC000002.pdf,2,1,yes,0,0,0,100.0%,0,ok\n");
  // The log's path is pasted in as it is, so the comparison holds only while the path has no
  // character that JSON escapes.
  EXPECT_EQ(to_compact(state::to_json(*report)["verification"]),
            R"({"files":1,"pages":2,"redactions":1,"characters":33,"ok":true,"log":")" +
                verification.log + R"("})");
  // The marker's absence is part of passing: the failing and the stopped productions below are
  // expected to keep theirs.
  EXPECT_FALSE(fs::exists(production_folder() / kIncompleteMarkerName));

  // The history keeps it.
  auto read_back = state::report_from_json(state::to_json(*report));
  ASSERT_TRUE(read_back) << read_back.error();
  ASSERT_TRUE(read_back->verification);
  // 33 counts letters without spaces: 5 + 5 + 7 for the first line and 5 + 4 + 7 for the third.
  EXPECT_EQ(read_back->verification->characters, 33u);
  EXPECT_EQ(read_back->verification->log, verification.log);
}

TEST_F(Verification, EachFaultFailsTheProductionAndNamesTheFileAndTheCheck) {
  // One way to damage a file, with the start of the finding it must cause.
  struct Case {
    const char* fault;
    testing::FaultInjection inject;
    // Matched only as the start of the finding, so it can end before a part that may vary, such as
    // an object number.
    std::string found;
  };
  // Edits made before the fingerprint go into the recorded SHA-256, so the hash agrees and a check
  // of the content has to object. Only the edit made after writing shows up as a hash that
  // differs.
  const Case cases[] = {
      {"an annotation added",
       {.before_fingerprint = [](std::string& pdf) { testing::add_annotation(pdf, 1); }},
       "page 2 has 1 annotation"},
      {"a byte changed after hashing",
       {.after_write = [](const fs::path& file) { testing::change_a_byte(file); }},
       "its SHA-256 on the disk differs from the production log's"},
      {"text left under a box",
       {.before_fingerprint =
            [](std::string& pdf) {
              // (80, 650) lies inside kBox, and invisible text counts as well: "Leaked words"
              // gives 6 + 5 = 11 characters, the space left out.
              testing::add_text(pdf, 0, 80, 650, "Leaked words", Painted::Invisible);
            }},
       "page 1 has 11 characters of text under its redaction boxes"},
      {"the redacted line elsewhere on the page",
       {.before_fingerprint =
            [](std::string& pdf) {
              // Height 300 is far below the box, so the search for redacted strings must find
              // this, not the count under the box. Lower case and a double space show that neither
              // case nor spacing hides a match.
              testing::add_text(pdf, 0, 72, 300, "secret  name here", Painted::Invisible);
            }},
       "page 1 shows 1 redacted string in its text"},
      {"a Type 3 word in a layer, drawn under the box away from its cells",
       {.before_fingerprint =
            [](std::string& pdf) {
              // 650 falls within the box's 642 to 666 and 400 does not, so the word has to be
              // found by where it is drawn.
              testing::overlay_page(
                  pdf, 0, testing::type3_word_page(72, 400, 650, testing::LayerState::On));
            }},
       "page 1 has 14 characters of text under its redaction boxes"},
      {"the same word in a layer that is off",
       {.before_fingerprint =
            [](std::string& pdf) {
              // Differs from the case above only in the layer's state, yet the finding changes
              // from text under a box to hidden data.
              testing::overlay_page(
                  pdf, 0, testing::type3_word_page(72, 400, 650, testing::LayerState::Off));
            }},
       "it still holds hidden data: /OCProperties in object "},
      {"the redacted line hidden on another page, in other case and spacing",
       {.before_fingerprint =
            [](std::string& pdf) {
              // Page index 1 has no box, so the finding concerns text the page does not show: 6 +
              // 4 + 4 = 14 characters, reported for page 2.
              testing::add_text(pdf, 1, 72, 300, "SECRET  name Here", Painted::Invisible);
            }},
       "page 2 holds 14 characters of text it does not show"},
      {"the redacted line where no page shows it",
       {.before_fingerprint =
            [](std::string& pdf) { testing::add_page_string(pdf, kRedactedLine); }},
       "object "},
      {"a box rendered grey",
       {.before_fingerprint = [](std::string& pdf) { testing::paint_box(pdf, 0, kBox, 0.6f); }},
       "page 1 has a redaction box only 0.0% dark"},
      {"page-piece data",
       {.before_fingerprint = [](std::string& pdf) { testing::add_piece_info(pdf); }},
       "it still holds hidden data: /PieceInfo in object "},
      {"the source's author",
       {.before_fingerprint = [](std::string& pdf) { testing::add_page_string(pdf, kAuthor); }},
       "it still holds its source's document information in object "},
  };
  int run_number = 0;
  for (const Case& c : cases) {
    // The first case uses letter1.pdf and out/1, the second letter2.pdf and out/2, so that no case
    // meets the files of another.
    Job faulty = job("letter" + std::to_string(++run_number) + ".pdf");
    // Replaces the "out" that job() set. Each case then has a parent folder with a single
    // production in it, which the listing further down relies on.
    faulty.out_dir = (folder / "out" / std::to_string(run_number)).string();
    auto report = run(faulty, c.inject);
    ASSERT_FALSE(report) << c.fault;
    const std::string prefix = "Verification of DOC000001-DOC000002.pdf failed: ";
    const std::string suffix =
        ". The folder is kept for inspection; it is not a complete production.";
    // Start and end are compared separately, which leaves room between them for the rest of the
    // finding. The label c.fault tells which case broke.
    EXPECT_TRUE(report.error().message.starts_with(prefix + c.found))
        << c.fault << ": " << report.error();
    EXPECT_TRUE(report.error().message.ends_with(suffix)) << report.error();

    // The files stay for inspection, with the marker giving the reason and
    // the log the file's row.
    fs::path made;
    // Keeps the last entry listed, which is the production because this parent holds nothing else.
    for (const auto& entry : fs::directory_iterator(faulty.out_dir)) made = entry.path();
    EXPECT_TRUE(fs::exists(made / "DOC000001-DOC000002.pdf")) << c.fault;
    auto marker = testing::read_bytes(made / kIncompleteMarkerName);
    // The marker must carry the full message, while the log row below is only searched for the
    // finding.
    EXPECT_NE(marker.find("What stopped it: " + report.error().message), std::string::npos)
        << marker;
    auto log = testing::read_bytes(made / "Verification log.csv");
    EXPECT_NE(log.find("failed: " + c.found), std::string::npos) << c.fault << ": " << log;
  }
}

// Each file is checked by a step of its own, and a stop request during
// the check ends the production with the cancel message.
TEST_F(Verification, EveryFileIsCheckedAndAStopDuringTheCheckEndsIt) {
  Job two = job();
  // The same source twice gives two produced files of two pages each.
  two.docs.push_back(two.docs.front());
  int checks = 0;
  // on_submit sees the name of each submitted step, so counting kVerifyStep shows one step per
  // file rather than one for the whole production.
  testing::FaultyRunner counting({.on_submit = [&](std::string_view step) {
    if (step == kVerifyStep) ++checks;
  }});
  auto report = produce_job(counting, two, {});
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(checks, 2);

  std::stop_source stop;
  // The first production already stands in "out"; a parent of its own lets the listing below find
  // the stopped one.
  two.out_dir = (folder / "stopped").string();
  testing::FaultyRunner stopping({.on_submit = [&](std::string_view step) {
    // The stop arrives as a check is submitted, after the files are built. That is why the
    // production log is expected to exist beside the marker.
    if (step == kVerifyStep) stop.request_stop();
  }});
  auto stopped = produce_job(stopping, two, {}, stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), kCancelledMessage);
  fs::path made = fs::directory_iterator(folder / "stopped")->path();
  EXPECT_TRUE(fs::exists(made / "Production log.csv"));
  EXPECT_NE(testing::read_bytes(made / kIncompleteMarkerName).find(kCancelledMessage),
            std::string::npos);
}

// The check is a phase of the progress of its own, after the last page is
// built: files checked of all files and pages checked of all pages, never
// going back; a stop while a file's pages are being checked ends it.
TEST_F(Verification, TheCheckReportsItsOwnProgressAndStopsMidFile) {
  Job two = job();
  two.docs.push_back(two.docs.front());
  std::vector<ProgressEvent> events;
  testing::FaultyRunner runner({});
  // Events are copied into the vector, so their order can be examined once the production is over.
  auto report = produce_job(runner, two, [&](const ProgressEvent& e) { events.push_back(e); });
  ASSERT_TRUE(report) << report.error();
  auto first_check = std::find_if(events.begin(), events.end(), [](const ProgressEvent& e) {
    return e.phase == ProgressPhase::Check;
  });
  // Must be an ASSERT: the lines below dereference first_check.
  ASSERT_NE(first_check, events.end());
  EXPECT_EQ(first_check->checked, 0u);
  EXPECT_EQ(first_check->checked_pages, 0u);
  // Stepping back needs an event before the first check; building the pages supplies it. Two files
  // of two pages make 4.
  EXPECT_EQ(std::prev(first_check)->page, 4u);  // every page built before the check
  // Starts at the first check event itself, so the first round compares it with itself and passes.
  const ProgressEvent* previous = &*first_check;
  for (auto e = first_check; e != events.end(); ++e) {
    ASSERT_EQ(e->phase, ProgressPhase::Check) << "a page event after the check began";
    EXPECT_EQ(e->check_pages, 4u);
    // The building totals stay at 2 files and 4 pages while the separate check counters climb.
    EXPECT_EQ(std::pair(e->files, e->page), std::pair(std::uint64_t{2}, std::uint32_t{4}));
    EXPECT_GE(e->checked, previous->checked);
    EXPECT_GE(e->checked_pages, previous->checked_pages);
    previous = &*e;
  }
  // The counters must also arrive: staying level would satisfy the comparisons in the loop.
  EXPECT_EQ(std::pair(events.back().checked, events.back().checked_pages),
            std::pair(std::uint64_t{2}, std::uint64_t{4}));

  std::stop_source stop;
  two.out_dir = (folder / "stopped").string();
  testing::FaultyRunner stopping({});
  std::uint64_t most_checked = 0;
  auto stopped = produce_job(
      stopping, two,
      [&](const ProgressEvent& e) {
        if (e.phase != ProgressPhase::Check) return;
        most_checked = std::max(most_checked, e.checked_pages);
        // One checked page is halfway through the first file, so the stop falls inside a file and
        // not between two.
        if (e.checked_pages == 1) stop.request_stop();
      },
      stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), kCancelledMessage);
  // The first file's second page was never begun.
  EXPECT_EQ(most_checked, 1u);
}

// The message, the marker and the log say which check failed, never what
// was redacted.
TEST_F(Verification, NoMessageRepeatsTheRedactedText) {
  auto report = run(job(), {.before_fingerprint = [](std::string& pdf) {
                      // Drawn visibly at height 300, outside the box, so the check fails on the
                      // very string that its message must not quote.
                      testing::add_text(pdf, 0, 72, 300, kRedactedLine, Painted::Visible);
                    }});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message.find(kRedactedLine), std::string::npos) << report.error();
  for (const char* file : {"Verification log.csv", "INCOMPLETE.txt", "Redaction log.csv"}) {
    auto text = testing::read_bytes(production_folder() / file);
    // An empty text would pass the next expectation without proving anything.
    EXPECT_FALSE(text.empty()) << file;
    EXPECT_EQ(text.find(kRedactedLine), std::string::npos) << file << ": " << text;
  }
}

}  // namespace
}  // namespace qm::produce
