/*
 * Runs whole productions of a small filing whose values are cut to the digits that court rules let
 * show. Each test builds its filing through the detector, so the kept digits come from a real
 * scan, then produces it and reads the results back from disk: the PDF's text, the redaction log
 * and the sealed reference list. Full values may appear in the sealed list alone, which lies
 * outside the production folder. The last test blocks that folder and expects nothing to be
 * produced.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "detect/scan.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/logs.h"
#include "produce/produced_file.h"
#include "produce/production_plan.h"
#include "produce/reference_list.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// A filing's page: a taxpayer number, a birth date and a card number, each
// of which the rules cut to what may show.
const std::vector<std::string> kLines = {"Taxpayer SSN: 123-45-6789 on file",
                                         "Date of birth: 04/12/1980", "Card 5555 5555 5555 4444",
                                         "Nothing else here"};

// The source PDF and the output folder both lie under this folder, so one test's files stay apart
// from another's.
struct Filing {
  fs::path folder;
  Job job;
};

// Builds the source PDF, scans it and turns each hit into a redaction of the job. It returns a
// value, so it can use only EXPECT checks, as the ASSERT forms need a function returning void; a
// failed scan therefore goes on with an empty list of hits.
Filing court_filing(const std::string& name, int rotate = 0) {
  Filing filing{testing::fresh_folder("court-" + name), {}};
  testing::PageSpec page;
  page.rotate = rotate;
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    // Lines run down the page at heights 700, 670, 640 and 610. On a page rotated by 90 they step
    // along x instead, at 100, 130, 160 and 190.
    testing::TextRun run{.x = 72, .y = 700.0f - 30.0f * i, .size = 14, .text = kLines[i]};
    // Upright as displayed: the run turns against the page.
    if (rotate == 90)
      run = {.x = 100.0f + 30.0f * i, .y = 72, .size = 14, .text = kLines[i], .turn = 1};
    page.text.push_back(run);
  }
  fs::path source = filing.folder / "filing.pdf";
  // The same page is used twice, so every value recurs and the tests can tell one reference per
  // value from one per place.
  testing::write_file(source, testing::build_pdf({page, page}));

  detect::ScanRequest request;
  request.path = source.string();
  request.kinds = {"ssn", "dob", "card"};
  request.court_rules = true;
  auto hits = detect::scan(request);
  EXPECT_TRUE(hits) << hits.error();
  filing.job = testing::job_for({source.string()}, filing.folder / "out");
  // With this prefix, four digits and a start of 1, the two pages are numbered CASE0001 and
  // CASE0002, which the expected log and list rely on.
  filing.job.bates.enabled = true;
  filing.job.bates.prefix = "CASE";
  filing.job.bates.digits = 4;
  filing.job.bates.start = 1;
  for (const detect::Hit& hit : hits.value_or(std::vector<detect::Hit>{})) {
    // The kept digits travel with the redaction and end up in the log, while the kind and the full
    // text are what the reference list needs.
    filing.job.docs[0].redactions.push_back(
        {hit.page, hit.rects, "", hit.kept, hit.kind, hit.text});
  }
  // Three values on each of two pages make six redactions. Another count means that the scan
  // missed a value or took something else for one.
  EXPECT_EQ(filing.job.docs[0].redactions.size(), 6u);
  return filing;
}

std::string all_text(const std::string& pdf) {
  // The dash makes pdftotext write to its standard output, so no text file is left among the
  // production's files when they are searched.
  auto text = testing::run_process({"pdftotext", pdf, "-"});
  EXPECT_EQ(text.exit_code, 0) << text.err;
  return text.out;
}

TEST(CourtRulesProduction, TheFilingShowsTheKeptDigitsAndNothingElseOfTheValues) {
  Filing filing = court_filing("kept");
  filing.job.reference_list = true;
  auto report = testing::produce_job(filing.job);
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->verification);
  EXPECT_TRUE(report->verification->ok);

  std::string text = all_text(report->files.at(0).output);
  for (const char* kept : {"6789", "1980", "4444", "Nothing else here"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in:\n" << text;
  }
  // Short pieces are searched for instead of full values, so a value that is only partly removed
  // is caught too. None of them occurs in the kept digits or in the page numbers.
  for (const char* hidden : {"123", "45-", "04/", "/12", "5555"}) {
    EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " in:\n" << text;
  }

  std::string log = testing::read_bytes(report->redaction_log);
  // The whole log is compared, so the order of rows counts: on each page the card comes before the
  // birth date, though it stands lower on the page. The last column holds the kept digits alone.
  EXPECT_EQ(log, std::string(kRedactionLogHeader) +
                     "CASE0001,filing.pdf,1,Redacted (court rule),,,6789\n"
                     "CASE0001,filing.pdf,1,Redacted (court rule),,,4444\n"
                     "CASE0001,filing.pdf,1,Redacted (court rule),,,1980\n"
                     "CASE0002,filing.pdf,2,Redacted (court rule),,,6789\n"
                     "CASE0002,filing.pdf,2,Redacted (court rule),,,4444\n"
                     "CASE0002,filing.pdf,2,Redacted (court rule),,,1980\n");

  // The list is beside the production folder, never in it, and holds the
  // full values; one reference per value, wherever it recurs.
  fs::path production(report->files.at(0).output);
  production = production.parent_path();
  ASSERT_TRUE(report->reference_list);
  EXPECT_EQ(fs::path(*report->reference_list).parent_path(), sealed_folder_for(production));
  EXPECT_EQ(sealed_folder_for(production).filename().string(),
            production.filename().string() + " \u2013 sealed");
  // The second page repeats the values of the first, so its rows carry REF-001 to REF-003 again
  // and no REF-004 appears.
  EXPECT_EQ(testing::read_bytes(*report->reference_list),
            std::string(kReferenceListHeader) +
                "REF-001,CASE0001,1,ssn,123-45-6789,6789\n"
                "REF-002,CASE0001,1,card,5555 5555 5555 4444,4444\n"
                "REF-003,CASE0001,1,dob,04/12/1980,1980\n"
                "REF-001,CASE0002,2,ssn,123-45-6789,6789\n"
                "REF-002,CASE0002,2,card,5555 5555 5555 4444,4444\n"
                "REF-003,CASE0002,2,dob,04/12/1980,1980\n");

  // No file of the production holds a full value.
  for (const auto& entry : fs::recursive_directory_iterator(production)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = testing::read_bytes(entry.path());
    // Page text in a PDF is usually compressed, so a search of the raw bytes could miss it. The
    // extracted text covers what the pages say, and the raw bytes cover strings stored in the
    // open.
    std::string readable = entry.path().extension() == ".pdf" ? all_text(entry.path()) : bytes;
    for (const char* value : {"123-45-6789", "04/12/1980", "5555 5555", "REF-"}) {
      EXPECT_EQ(bytes.find(value), std::string::npos) << entry.path() << " holds " << value;
      EXPECT_EQ(readable.find(value), std::string::npos) << entry.path() << " shows " << value;
    }
  }
}

TEST(CourtRulesProduction, ARotatedPageKeepsTheSameDigitsAndPassesItsCheck) {
  // The text is turned against the page's rotation, so it reads upright while its boxes lie
  // sideways in the page's own coordinates.
  Filing filing = court_filing("rotated", 90);
  auto report = testing::produce_job(filing.job);
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->verification);
  EXPECT_TRUE(report->verification->ok);
  std::string text = all_text(report->files.at(0).output);
  for (const char* kept : {"6789", "1980", "4444"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in:\n" << text;
  }
  for (const char* hidden : {"123", "45-", "04/", "/12", "5555"}) {
    EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " in:\n" << text;
  }
}

TEST(CourtRulesProduction, WithoutTheListNoSealedFolderIsMade) {
  Filing filing = court_filing("no-list");
  auto report = testing::produce_job(filing.job);
  ASSERT_TRUE(report) << report.error();
  EXPECT_FALSE(report->reference_list);
  fs::path production = fs::path(report->files.at(0).output).parent_path();
  EXPECT_FALSE(fs::exists(sealed_folder_for(production)));
}

TEST(CourtRulesProduction, ASealedFolderThatCannotBeMadeStopsTheProductionBeforeAnyFile) {
  Filing filing = court_filing("blocked");
  filing.job.reference_list = true;
  // The folder name is derived from this time. The same value is handed to the production below,
  // so the file planted here blocks exactly the folder it will try to make.
  auto started = std::chrono::system_clock::now();
  fs::path out = filing.folder / "out";
  fs::create_directories(out);
  // Something of the sealed folder's name is already there.
  fs::path production = out / production_folder_name(started);
  testing::write_file(sealed_folder_for(production), "not a folder");

  auto report = testing::produce_here(filing.job, {}, {}, started);
  ASSERT_FALSE(report);
  EXPECT_TRUE(report.error().is(ErrorKind::Io));
  EXPECT_NE(report.error().message.find("sealed reference list"), std::string::npos)
      << report.error().message;
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path());
  // Only the planted file may remain, so not even an empty production folder is left behind.
  EXPECT_EQ(left, std::vector<fs::path>{sealed_folder_for(production)});
}

}  // namespace
}  // namespace qm::produce
