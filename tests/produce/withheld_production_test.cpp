/*
 * Produces jobs in which documents or single pages are withheld, and tests the slip sheets that
 * replace them, the Bates numbers, the logs, the load files and the summary. source() writes PDFs
 * whose pages each contain the word "secret", numbered() turns them into a job, and run() produces
 * it at a fixed time so that the output folder's name is known. The tests then read the results
 * with pdftotext, qpdf or the report's paths; finding "secret" on a slip sheet means that content
 * leaked. The later tests cover refused jobs, the verification of slip sheets and the wrapping of
 * their text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/damaged_output.h"
#include "produce/faulty_runner.h"
#include "produce/logs.h"
#include "produce/produced_file.h"
#include "produce/production.h"
#include "produce/slip_sheet.h"
#include "produce/verification.h"
#include "produce/withholding.h"
#include "util/path_name.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;

// Must agree with the time that run() passes in, since the fixture builds its expected paths from
// this name. It also appears as the volume in the load file.
constexpr const char* kVolume = "Production 2024-03-07 0905";

// Splits at line feeds and drops them. "a\nb\n" gives two lines, because a final line feed opens
// no third, while an empty line in the middle is kept. A carriage return stays on its line, which
// matters for the load files.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    lines.push_back(text.substr(from, at - from));
  }
  // Keeps a last line that has no line feed.
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// Page 0 means the whole document; other pages count from 1, as pdftotext does. That is one more
// than the index read_produced_page takes.
std::string pdf_text(const std::string& pdf, int page = 0) {
  std::vector<std::string> argv = {"pdftotext"};
  if (page > 0) {
    argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  }
  // The "-" sends the text to standard output, where run_process can capture it.
  argv.insert(argv.end(), {pdf, "-"});
  auto text = testing::run_process(argv);
  EXPECT_EQ(text.exit_code, 0) << text.err;
  return text.out;
}

int pdf_pages(const std::string& pdf) {
  auto info = testing::run_process({"qpdf", "--show-npages", pdf});
  EXPECT_EQ(info.exit_code, 0) << info.err;
  // A failed qpdf is only recorded by the EXPECT above, so stoi still runs and throws if the
  // output does not begin with a number.
  return std::stoi(info.out);
}

class Withheld : public ::testing::Test {
 protected:
  fs::path folder = testing::fresh_folder(
      std::string("withheld-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Built from folder, and produced from out, so the three members must stay declared in this
  // order.
  fs::path out = folder / "out";
  fs::path produced = out / kVolume;

  // A source of `pages` pages of `width` x `height` points, each reading
  // "{name} page {n} secret".
  std::string source(const std::string& name, int pages, float width = 612, float height = 792,
                     const std::string& author = "", const std::string& created = "") {
    std::vector<PageSpec> layout(pages);
    for (int i = 0; i < pages; ++i) {
      layout[i].width = width;
      layout[i].height = height;
      // The text sits 80 points below the top whatever the height. The name is cut at its first
      // dot, so page 1 of "memo.pdf" reads "memo page 1 secret".
      layout[i].text = {
          {.x = 40,
           .y = height - 80,
           .text = name.substr(0, name.find('.')) + " page " + std::to_string(i + 1) + " secret"}};
    }
    std::string bytes = testing::build_pdf(layout);
    // Without an author the creation date is ignored as well.
    if (!author.empty()) bytes = testing::with_author_and_date(bytes, author, created);
    auto path = folder / name;
    testing::write_file(path, bytes);
    return path.string();
  }

  // The prefix and four digits give numbers such as DOC0001, and naming by Bates makes a one-page
  // file DOC0003.pdf. The tests spell out both forms.
  Job numbered(const std::vector<std::string>& paths) {
    Job job = testing::job_for(paths, out);
    job.bates.enabled = true;
    job.bates.prefix = "DOC";
    job.bates.digits = 4;
    job.name_by_bates = true;
    return job;
  }

  // The fixed time is what makes kVolume predictable. Tests that call produce_job directly do not
  // use the produced path.
  Outcome<state::Report> run(const Job& job) {
    return testing::produce_here(job, {}, {}, testing::at_0905());
  }
};

TEST_F(Withheld, AWithheldDocumentIsOneSlipSheetAndTheNumbersGoOnWithoutAGap) {
  // Sources of 2, 3 and 2 pages become 2 + 1 + 2 = 5 produced pages. The memo's odd size shows
  // where the slip sheet gets its own, and its author and date must reach the privilege log.
  Job job = numbered({source("alpha.pdf", 2),
                      source("memo.pdf", 3, 500, 700, "Jane Roe", "D:20240115093000Z"),
                      source("gamma.pdf", 2)});
  job.docs[1].withhold = Withholding{"AC", "Advice of counsel on the lease"};
  // Redactions of a withheld document are not applied anywhere.
  job.docs[1].redactions = {{0, {{0.1f, 0.1f, 0.3f, 0.05f}}, "PII"}};

  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  ASSERT_EQ(report->files.size(), 3u);
  EXPECT_EQ(report->files[0].first, "DOC0001");
  EXPECT_EQ(report->files[0].last, "DOC0002");
  // Three withheld pages use a single number, so the next document starts at DOC0004.
  EXPECT_EQ(report->files[1].first, "DOC0003");
  EXPECT_EQ(report->files[1].last, "DOC0003");
  EXPECT_EQ(report->files[1].pages, 1u);
  EXPECT_EQ(report->files[2].first, "DOC0004");
  EXPECT_EQ(report->files[2].last, "DOC0005");
  EXPECT_EQ(report->pages, 5u);
  // A single number names the file, with no range.
  EXPECT_EQ(final_component(report->files[1].output), "DOC0003.pdf");

  // The slip sheet: one page the size of the original's first, saying why,
  // stamped, and nothing of the original.
  const std::string& slip = report->files[1].output;
  EXPECT_EQ(pdf_pages(slip), 1);
  auto page = testing::read_produced_page(slip, 0);
  ASSERT_TRUE(page);
  EXPECT_FLOAT_EQ(page->width, 500);
  EXPECT_FLOAT_EQ(page->height, 700);
  std::string text = pdf_text(slip);
  for (const char* shown : {"Document withheld", "Reason: AC - Attorney-Client Privilege",
                            "Advice of counsel on the lease", "3 pages withheld", "DOC0003"}) {
    // The job gives only the code AC; the words "Attorney-Client Privilege" have to be looked up
    // from it.
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
  }
  // Both searches depend on source() putting these words on each page of the original.
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("memo page"), std::string::npos) << text;
  // Shows that the document after the slip sheet is still produced with its own text.
  EXPECT_NE(pdf_text(report->files[2].output, 1).find("gamma page 1 secret"), std::string::npos);

  // The logs account for it.
  ASSERT_TRUE(report->privilege_log);
  EXPECT_EQ(*report->privilege_log, (produced / "Privilege log.csv").string());
  // Author and date come from the source's document information, D:20240115093000Z becoming
  // 2024-01-15. Both Bates columns name the one slip sheet, and the columns the job left empty
  // stay empty.
  EXPECT_EQ(testing::read_bytes(*report->privilege_log),
            "Entry,Bates Begin,Bates End,Date,Author,Recipients,Document Type,Privilege Code,"
            "Description,Treatment\n"
            "1,DOC0003,DOC0003,2024-01-15,Jane Roe,,,AC,Advice of counsel on the lease,Withheld\n");
  auto production_log = lines_of(testing::read_bytes(report->log));
  // Guards the index below: row 0 is the header, row 1 alpha and row 2 the memo.
  ASSERT_GE(production_log.size(), 4u);
  EXPECT_TRUE(production_log[2].ends_with(",\"Document withheld (AC), 3 pages\""))
      << production_log[2];
  // These rows are searched for rather than indexed, so their place in the log is free. Their
  // numbers agree with the summary: 1 document, 3 pages, 1 slip sheet.
  EXPECT_NE(std::ranges::find(production_log, "Withheld,1,3"), production_log.end());
  EXPECT_NE(std::ranges::find(production_log, "Slip sheets,,1"), production_log.end());
  EXPECT_NE(std::ranges::find(production_log, "AC,0,1,3"), production_log.end());
  // Only the header is left, because the job's one redaction was on the withheld document.
  EXPECT_EQ(testing::read_bytes(report->redaction_log), kRedactionLogHeader);

  ASSERT_TRUE(report->summary);
  EXPECT_EQ(report->summary->documents, 3u);
  // Counts produced pages, the slip sheet as one, whereas withheld_pages counts the 3 original
  // pages it replaces.
  EXPECT_EQ(report->summary->pages, 5u);
  EXPECT_EQ(report->summary->withheld_documents, 1u);
  EXPECT_EQ(report->summary->withheld_pages, 3u);
  EXPECT_EQ(report->summary->slip_sheets, 1u);
  EXPECT_EQ(report->summary->redactions, 0u);

  // The check read every file back, the slip sheet included.
  ASSERT_TRUE(report->verification);
  EXPECT_TRUE(report->verification->ok);
  EXPECT_EQ(report->verification->pages, 5u);
  EXPECT_EQ(report->verification->redactions, 0u);

  // The history keeps what it needs to show it again.
  auto read_back = state::report_from_json(state::to_json(*report));
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_EQ(read_back->privilege_log, report->privilege_log);
  EXPECT_EQ(read_back->files[1].withheld, "Document withheld (AC), 3 pages");
  ASSERT_TRUE(read_back->summary);
  // Comparing the JSON text covers the summary's written fields at once.
  EXPECT_EQ(to_compact(state::to_json(*read_back->summary)),
            to_compact(state::to_json(*report->summary)));
}

TEST_F(Withheld, APageWithheldInFullIsReplacedByAPageOfItsSize) {
  std::vector<PageSpec> layout(3);
  for (int i = 0; i < 3; ++i) {
    layout[i].text = {{.text = "report page " + std::to_string(i + 1) + " secret"}};
  }
  layout[1].width = 400;
  layout[1].height = 600;
  // Keeps the text inside a page that is now only 600 points high.
  layout[1].text[0].y = 500;
  auto path = folder / "report.pdf";
  testing::write_file(path, testing::build_pdf(layout));
  Job job = numbered({path.string()});
  // Index 1 is page 2. The empty description makes the privilege log fall back on the words that
  // belong to the code.
  job.docs[0].withheld_pages = {{1, "(b)(6)", ""}};
  // A redaction on the withheld page is not applied; one elsewhere is.
  job.docs[0].redactions = {{1, {{0.1f, 0.1f, 0.3f, 0.05f}}, "PII"},
                            {2, {{0.05f, 0.05f, 0.5f, 0.1f}}, "PII"}};

  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  const state::OutFile& file = report->files[0];
  EXPECT_EQ(file.first, "DOC0001");
  // A page withheld within a document keeps its own number, so three pages still use three
  // numbers, unlike a document withheld as a whole.
  EXPECT_EQ(file.last, "DOC0003");
  EXPECT_EQ(pdf_pages(file.output), 3);
  EXPECT_EQ(file.withheld, "1 page withheld in full ((b)(6))");

  auto second = testing::read_produced_page(file.output, 1);
  ASSERT_TRUE(second);
  EXPECT_FLOAT_EQ(second->width, 400);
  EXPECT_FLOAT_EQ(second->height, 600);
  // The same page as above: index 1 for read_produced_page, page 2 for pdftotext.
  std::string text = pdf_text(file.output, 2);
  EXPECT_NE(text.find("Page withheld in full"), std::string::npos) << text;
  EXPECT_NE(text.find("(b)(6) - Personnel, medical and similar files"), std::string::npos) << text;
  EXPECT_NE(text.find("DOC0002"), std::string::npos) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_NE(pdf_text(file.output, 1).find("report page 1 secret"), std::string::npos);

  // One row only, for index 2, written as source page 3. The redaction on the withheld page must
  // not appear as if it had been applied.
  EXPECT_EQ(lines_of(testing::read_bytes(report->redaction_log)),
            (std::vector<std::string>{
                "Bates Number,Source File,Source Page,Reason,Description,Note,Kept Visible",
                "DOC0003,report.pdf,3,PII,Personal identifying information,,"}));
  ASSERT_TRUE(report->privilege_log);
  auto privilege = lines_of(testing::read_bytes(*report->privilege_log));
  // The header and one entry: the PII redaction on page 3 adds no row of its own.
  ASSERT_EQ(privilege.size(), 2u);
  EXPECT_EQ(privilege[1],
            "1,DOC0002,DOC0002,,,,,(b)(6),"
            "\"Personnel, medical and similar files: personal privacy\",Withheld page");
  ASSERT_TRUE(report->summary);
  EXPECT_EQ(report->summary->withheld_pages, 1u);
  EXPECT_EQ(report->summary->slip_sheets, 1u);
  EXPECT_EQ(report->summary->redactions, 1u);
  // Replacing a page does not make it a redacted page; only page 3 counts here.
  EXPECT_EQ(report->summary->redacted_pages, 1u);
  ASSERT_TRUE(report->verification);
  EXPECT_TRUE(report->verification->ok);
  EXPECT_EQ(report->verification->redactions, 1u);
}

TEST_F(Withheld, AFamilyCarriesItsRangeInTheLoadFiles) {
  Job job = numbered({source("email.pdf", 2), source("attachment-a.pdf", 1),
                      source("attachment-b.pdf", 3), source("alone.pdf", 1)});
  job.load_files = true;
  // The first three documents form the family and alone.pdf stays outside it, to show that its
  // attachment fields remain empty.
  for (int member = 0; member < 3; ++member) job.docs[member].family = "F1";
  // Withholding the parent shrinks it from 2 pages to 1, so the family's range has to follow the
  // produced numbers: 1 + 1 + 3 pages end at DOC0005.
  job.docs[0].withhold = Withholding{"WP", ""};

  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->load_files);
  auto dat = testing::read_bytes(report->load_files->dat);
  // Fields between þ quotes, separated by 0x14, CRLF lines.
  std::vector<std::vector<std::string>> rows;
  // lines_of cuts only the line feed, so the carriage return is removed here before the fields are
  // split.
  for (const std::string& line : lines_of(dat)) {
    std::vector<std::string> fields;
    std::string body = line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
    std::size_t from = 0;
    while (true) {
      std::size_t at = body.find('\x14', from);
      std::string field =
          body.substr(from, at == std::string::npos ? std::string::npos : at - from);
      // Drops one quote at each end, two bytes each in UTF-8. An empty field is 4 bytes long and
      // gives an empty string; a field without its quotes would be cut wrongly.
      fields.push_back(field.substr(2, field.size() - 4));  // þ is two bytes
      // The test comes after the push so that the last field, which has no separator behind it, is
      // kept.
      if (at == std::string::npos) break;
      from = at + 1;
    }
    rows.push_back(std::move(fields));
  }
  // A header and four documents; the indexes below depend on it.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][2], "BEGATTACH");
  EXPECT_EQ(rows[0][3], "ENDATTACH");
  // The withheld parent is one slip sheet; its attachments follow it.
  const std::vector<std::vector<std::string>> ranges = {
      {"DOC0001", "DOC0001", "DOC0001", "DOC0005"},
      {"DOC0002", "DOC0002", "DOC0001", "DOC0005"},
      {"DOC0003", "DOC0005", "DOC0001", "DOC0005"},
      {"DOC0006", "DOC0006", "", ""}};
  for (std::size_t at = 0; at < ranges.size(); ++at) {
    // Skips the header with at + 1 and compares only the first four fields.
    EXPECT_EQ(std::vector<std::string>(rows[at + 1].begin(), rows[at + 1].begin() + 4), ranges[at])
        << "document " << at + 1;
  }
  // The other side learns nothing of the withheld document's file name.
  EXPECT_EQ(rows[1][5], "");
  EXPECT_EQ(rows[2][5], "attachment-a.pdf");
  // The slip sheet's text file holds the slip sheet's text.
  std::string slip_text = testing::read_bytes(produced / "TEXT" / "DOC0001.txt");
  EXPECT_NE(slip_text.find("Document withheld"), std::string::npos) << slip_text;
  EXPECT_EQ(slip_text.find("secret"), std::string::npos) << slip_text;
  auto opt = lines_of(testing::read_bytes(report->load_files->opt));
  // One line per produced file, not per page: the job has 6 pages but 4 files.
  ASSERT_EQ(opt.size(), 4u);
  // The carriage return is still there because lines_of leaves it.
  EXPECT_EQ(opt[0], std::string("DOC0001,") + kVolume + ",DOC0001.pdf,Y,,,1\r");
}

TEST_F(Withheld, APrivilegeCodedRedactionPutsItsDocumentOnTheLog) {
  Job job = numbered({source("plain.pdf", 1, 612, 792, "Sam Poe", "D:20230301"),
                      source("advice.pdf", 2, 612, 792, "Ann Lee", "D:20231231120000")});
  job.docs[0].redactions = {{0, {{0.05f, 0.05f, 0.5f, 0.1f}}, "PII"}};
  // Given out of page order and with AC twice, to show how codes are gathered: the log lists them
  // as "WP; AC", in the order given and without the repeat.
  job.docs[1].redactions = {{1, {{0.05f, 0.05f, 0.5f, 0.1f}}, "WP"},
                            {0, {{0.05f, 0.05f, 0.5f, 0.1f}}, "AC"},
                            {0, {{0.05f, 0.5f, 0.5f, 0.1f}}, "AC"}};
  // Recipients and document type are taken from the job, while date and author come from the
  // source.
  job.docs[1].log = {.recipients = "General Counsel", .type = "Memorandum"};

  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->privilege_log);
  // plain.pdf uses DOC0001 but gets no entry, as PII is not a privilege code. Entry 1 is therefore
  // the second document, with its whole range and not just the redacted pages.
  EXPECT_EQ(lines_of(testing::read_bytes(*report->privilege_log)),
            (std::vector<std::string>{
                "Entry,Bates Begin,Bates End,Date,Author,Recipients,Document Type,Privilege Code,"
                "Description,Treatment",
                "1,DOC0002,DOC0003,2023-12-31,Ann Lee,General Counsel,Memorandum,WP; AC,"
                "Attorney Work Product; Attorney-Client Privilege,Redacted"}));
  // Nothing was left out: the production log is its files alone.
  EXPECT_EQ(lines_of(testing::read_bytes(report->log)).size(), 3u);
  ASSERT_TRUE(report->summary);
  EXPECT_EQ(report->summary->redacted_documents, 2u);
  EXPECT_EQ(report->summary->redactions, 4u);
  std::vector<std::pair<std::string, std::uint32_t>> by_code;
  for (const auto& count : report->summary->codes)
    by_code.emplace_back(count.code, count.redactions);
  // Counted per redaction, so AC is 2 here although the privilege log names it once. The codes
  // come in the order in which the job first uses them.
  EXPECT_EQ(by_code,
            (std::vector<std::pair<std::string, std::uint32_t>>{{"PII", 1}, {"WP", 1}, {"AC", 2}}));
}

TEST_F(Withheld, PrivacyRedactionsAloneWriteNoPrivilegeLog) {
  Job job = numbered({source("plain.pdf", 1)});
  job.docs[0].redactions = {{0, {{0.05f, 0.05f, 0.5f, 0.1f}}, "PII"}};
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  EXPECT_FALSE(report->privilege_log);
  // Checks the disk too, since a file could be written without the report naming it.
  EXPECT_FALSE(fs::exists(produced / "Privilege log.csv"));
}

TEST_F(Withheld, TheUsersOwnCodesAreDescribedAndMayBePrivileged) {
  Job job = numbered({source("board.pdf", 2)});
  // The last value marks the code as privileged, which is what brings its uses onto the privilege
  // log.
  job.reason_codes = {{"BM", "Board minutes, deliberative", true}};
  job.docs[0].redactions = {{0, {{0.05f, 0.05f, 0.5f, 0.1f}}, "BM"}};
  job.docs[0].withheld_pages = {{1, "BM", "Minutes of the closed session"}};
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  // Row 0 is the header. The description is quoted because it contains a comma.
  EXPECT_EQ(lines_of(testing::read_bytes(report->redaction_log))[1],
            "DOC0001,board.pdf,1,BM,\"Board minutes, deliberative\",,");
  ASSERT_TRUE(report->privilege_log);
  auto rows = lines_of(testing::read_bytes(*report->privilege_log));
  // One document can have two entries: one for its redactions over the full range, and one for the
  // withheld page under that page's number alone.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "1,DOC0001,DOC0002,,,,,BM,\"Board minutes, deliberative\",Redacted");
  // The page's own description replaces the code's words here, while the slip sheet still shows
  // the code's words as the reason.
  EXPECT_EQ(rows[2], "2,DOC0002,DOC0002,,,,,BM,Minutes of the closed session,Withheld page");
  EXPECT_NE(pdf_text(report->files[0].output, 2).find("Reason: BM - Board minutes, deliberative"),
            std::string::npos);
}

TEST_F(Withheld, BadWithholdingIsRefusedBeforeAnyFolderIsMade) {
  // One way to spoil a good job, with the exact message it must be refused with.
  struct Case {
    const char* what;
    std::function<void(Job&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"an unknown reason code",
       [](Job& job) {
         // Index 1 is two.pdf; the message names the source so that the user can find the
         // document.
         job.docs[1].withhold = Withholding{"XYZ", ""};
       },
       "two.pdf: the reason code \"XYZ\" of the withheld document is neither built in nor one of "
       "your own codes"},
      {"an unknown code on a page",
       [](Job& job) {
         job.docs[0].withheld_pages = {{0, "(b)(10)", ""}};
       },
       "one.pdf: the reason code \"(b)(10)\" of page 1 is neither built in nor one of your own "
       "codes"},
      {"a page withheld twice",
       [](Job& job) {
         // The codes differ, so it is the repeated page that counts and not a repeated entry.
         job.docs[0].withheld_pages = {{0, "AC", ""}, {0, "WP", ""}};
       },
       "one.pdf: page 1 is withheld twice"},
      {"a withheld page past the end",
       [](Job& job) {
         // Index 8 is reported as page 9, and three.pdf has only 2 pages.
         job.docs[2].withheld_pages = {{8, "(b)(6)", ""}};
       },
       "three.pdf: page 9 is withheld in full, but the document has 2 pages"},
      {"a family broken by another document",
       [](Job& job) {
         // Documents 0 and 2 share a family while document 1 between them does not; a family must
         // be contiguous for its number range to describe it alone.
         job.docs[0].family = "F";
         job.docs[2].family = "F";
       },
       "three.pdf: it belongs to the family of one.pdf, but other documents stand between them; "
       "put a family's documents one after another, the parent first"},
      {"an own code that is built in already",
       [](Job& job) {
         // Refused although no document uses the code, so the job's code list is checked by
         // itself.
         job.reason_codes = {{"AC", "Mine", false}};
       },
       "reason code \"AC\": is a built-in code already"},
  };
  std::vector<std::string> paths = {source("one.pdf", 1), source("two.pdf", 1),
                                    source("three.pdf", 2)};
  for (const Case& c : cases) {
    // A new job for each case, so that one case's damage does not reach the next.
    Job job = numbered(paths);
    c.spoil(job);
    auto report = run(job);
    ASSERT_FALSE(report) << c.what;
    EXPECT_EQ(report.error().message, c.message) << c.what;
    EXPECT_TRUE(report.error().is(ErrorKind::InvalidArgument)) << c.what;
    // The cases share this path, so a folder made by one of them would fail the later ones too.
    // The sources lie beside it, not in it.
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

TEST_F(Withheld, ASlipSheetNotNamedByBatesIsNamedAfterItsPlaceNotItsSource) {
  Job job = numbered({source("kept.pdf", 1), source("Memo to counsel re settlement.pdf", 2)});
  // Without Bates names a produced file is usually named after its source, which here would reveal
  // what the withheld document is about.
  job.name_by_bates = false;
  job.docs[1].withhold = Withholding{"AC", ""};
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(final_component(report->files[0].output), "kept (produced).pdf");
  // The 2 is the document's place in the job, counted from 1.
  EXPECT_EQ(final_component(report->files[1].output), "Withheld document 2.pdf");
}

TEST_F(Withheld, TheCheckStillFingerprintsASlipSheet) {
  Job job = numbered({source("memo.pdf", 2)});
  job.docs[0].withhold = Withholding{"JD", ""};
  // The byte changes after the file is written, so the recorded SHA-256 no longer fits. Two
  // withheld pages make one slip sheet, hence DOC0001.pdf in the message.
  testing::FaultyRunner runner(
      {.after_write = [](const fs::path& file) { testing::change_a_byte(file); }});
  auto report = produce_job(runner, job, {});
  ASSERT_FALSE(report);
  EXPECT_TRUE(report.error().message.starts_with(
      "Verification of DOC0001.pdf failed: its SHA-256 on the disk differs from the production "
      "log's"))
      << report.error().message;
}

TEST_F(Withheld, ASlipSheetStandsInForADocumentWithoutPagesAndAVeryLongDescription) {
  auto empty = folder / "empty.pdf";
  // No pages, so there is no first page whose size the slip sheet could take.
  testing::write_file(empty, testing::build_pdf({}));
  Job job = numbered({empty.string(), source("after.pdf", 1)});
  std::string long_text;
  // Makes word0 to word199, 1490 characters with the spaces, more than the sheet is expected to
  // hold.
  for (int word = 0; word < 200; ++word) long_text += "word" + std::to_string(word) + " ";
  job.docs[0].withhold = Withholding{"CI", long_text};
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  // Even with nothing behind it the slip sheet uses a number, so the next document is DOC0002.
  EXPECT_EQ(report->files[0].first, "DOC0001");
  EXPECT_EQ(report->files[1].first, "DOC0002");
  auto page = testing::read_produced_page(report->files[0].output, 0);
  ASSERT_TRUE(page);
  // The constants are the size used when the original offers none.
  EXPECT_FLOAT_EQ(page->width, kSlipSheetWidth);
  EXPECT_FLOAT_EQ(page->height, kSlipSheetHeight);
  std::string text = pdf_text(report->files[0].output);
  EXPECT_NE(text.find("word0 word1"), std::string::npos) << text;
  // The page holds what fits; the privilege log holds it all.
  EXPECT_NE(testing::read_bytes(*report->privilege_log).find("word199"), std::string::npos);
  EXPECT_EQ(report->files[0].withheld, "Document withheld (CI), 0 pages");
}

TEST_F(Withheld, TheCheckFindsAPageOfTheOriginalWhereASlipSheetBelongs) {
  Job job = numbered({source("memo.pdf", 2)});
  job.docs[0].withheld_pages = {{1, "WP", ""}};
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  // Filled in by hand from a good production. Path, hash and page count must match the real file,
  // so that the slip sheet list is the only thing that can make the check fail.
  ExpectedFile expected;
  expected.path = report->files[0].output;
  expected.sha256 = report->files[0].sha256;
  expected.pages = 2;
  // The withheld page passes as a slip sheet; the first, copied from the
  // original, does not.
  expected.slip_sheets = {1};
  EXPECT_FALSE(verify_file(expected).failure);
  // Claims that page index 0 is a slip sheet too, although it holds the original's text. The file
  // itself is unchanged.
  expected.slip_sheets = {0, 1};
  FileVerdict verdict = verify_file(expected);
  // Must be an ASSERT, because the next lines read through the optional.
  ASSERT_TRUE(verdict.failure);
  EXPECT_EQ(verdict.failure->first, Check::SlipSheets);
  EXPECT_EQ(verdict.failure->second,
            "page 1 is not the slip sheet that stands in for its withheld content");
}

TEST(SlipSheetText, WrapsBetweenWordsAndInsideWordsLongerThanALine) {
  // "one two" takes 7 of 9 characters and " three" would make 13; "three four" would be 10, one
  // too many, so each gets its own line.
  EXPECT_EQ(wrap_text("one two three four", 9),
            (std::vector<std::string>{"one two", "three", "four"}));
  // With no space to break at, the word is cut every 4 characters, and the last line holds the
  // remaining 2.
  EXPECT_EQ(wrap_text("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
  // Characters, not bytes: each é is two bytes.
  EXPECT_EQ(wrap_text("\u00e9\u00e9\u00e9\u00e9\u00e9", 2),
            (std::vector<std::string>{"\u00e9\u00e9", "\u00e9\u00e9", "\u00e9"}));
  // Empty text gives one empty line and not an empty list.
  EXPECT_EQ(wrap_text("", 5), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace qm::produce
