/*
 * Runs whole productions on small PDFs generated for each test, then checks the returned report
 * against the files and logs on disk. The first fixture calls the production directly with a fixed
 * clock; the second derives from it and sends the same kind of job as JSON through the command
 * dispatcher, with a state store for history and output root. Tests build sources first, then a
 * job that points at their paths, so a source can be replaced between the two or from a progress
 * callback. Page and document indexes in jobs, events and errors count from zero, while logs and
 * messages count pages from one.
 */
#include "produce/production.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <set>
#include <sstream>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "pdf/document.h"
#include "produce/load_file_formats.h"
#include "produce/logs.h"
#include "produce/produced_file.h"
#include "state/state_file.h"
#include "state/store.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;

class Production : public ::testing::Test {
 protected:
  // The running test's name becomes part of the folder name, so tests of this fixture don't write
  // into each other's files.
  fs::path folder = testing::fresh_folder(
      std::string("production-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Only a path at this point. Nothing here creates it, which lets a test assert that a refused
  // job left no output folder behind. It is built from `folder`, so it must stay declared after
  // it.
  fs::path out = folder / "out";

  // A source document of `pages` text pages.
  std::string source(const std::string& name, int pages) {
    // Page texts count from 1, so "long.pdf page 32" sits at index 31. A second call with the same
    // name writes to the same path, which is how a test swaps a document after its job was built.
    std::vector<PageSpec> layout(pages);
    for (int i = 0; i < pages; ++i) {
      layout[i].text = {{.text = name + " page " + std::to_string(i + 1)}};
    }
    auto path = folder / name;
    testing::write_file(path, testing::build_pdf(layout));
    return path.string();
  }

  // The event is recorded first and then handed to `also`, which runs inside the progress callback
  // and can therefore change files while the production is under way. The default stop token has
  // no stop source, so it never asks for a stop.
  Outcome<state::Report> run(const Job& job, std::vector<ProgressEvent>* events = nullptr,
                             const std::function<void(const ProgressEvent&)>& also = {},
                             std::stop_token stop = {}) {
    // The fixed clock is what makes folder names and creation times comparable as plain strings.
    return testing::produce_here(
        job,
        [&](const ProgressEvent& event) {
          if (events != nullptr) events->push_back(event);
          if (also) also(event);
        },
        stop, testing::at_0905());
  }

  // Directory iteration has no defined order, so the names are sorted before they are compared.
  // The order is by byte: capitals come before small letters, which puts "INCOMPLETE.txt" ahead of
  // "good (produced).pdf".
  static std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Numbering starts at 7 with four digits. The three pages of the first document take ABC0007 to
// ABC0009, and the second document goes on with ABC0010 instead of starting over.
TEST_F(Production, NumbersRunAcrossDocumentsAndNameTheFiles) {
  Job job = testing::job_for({source("three.pdf", 3), source("one.pdf", 1)}, out);
  job.bates.enabled = true;
  job.name_by_bates = true;
  job.bates.prefix = "ABC";
  job.bates.start = 7;
  job.bates.digits = 4;
  // Page 1 is the second page, so both boxes fall on number 7 + 1 = ABC0008 and are logged as
  // source page 2. The "PII" label gains a description in the log; the empty label is logged as
  // "Redacted" without one.
  job.docs[0].redactions = {{1, {{0.1f, 0.1f, 0.2f, 0.05f}}, "PII"},
                            {1, {{0.1f, 0.3f, 0.2f, 0.05f}}, ""}};

  std::vector<ProgressEvent> events;
  auto report = run(job, &events);
  ASSERT_TRUE(report) << report.error();

  EXPECT_EQ(report->folder, (out / "Production 2024-03-07 0905").string());
  EXPECT_EQ(report->created, "2024-03-07 09:05");
  EXPECT_EQ(report->pages, 4u);
  // A document of several pages is named by its first and last number, a document of one page by
  // its single number.
  EXPECT_EQ(names_in(report->folder),
            (std::vector<std::string>{"ABC0007-ABC0009.pdf", "ABC0010.pdf", "Production log.csv",
                                      "Redaction log.csv", "Verification log.csv"}));
  ASSERT_EQ(report->files.size(), 2u);
  const state::OutFile& first = report->files[0];
  EXPECT_EQ(first.source, job.docs[0].path);
  EXPECT_EQ(first.first, "ABC0007");
  EXPECT_EQ(first.last, "ABC0009");
  EXPECT_EQ(first.pages, 3u);
  EXPECT_EQ(first.redactions, 2u);
  EXPECT_EQ(report->files[1].first, "ABC0010");
  EXPECT_EQ(report->files[1].last, "ABC0010");

  // Two redactions of one page share its number.
  EXPECT_EQ(testing::read_bytes(report->redaction_log),
            "Bates Number,Source File,Source Page,Reason,Description,Note,Kept Visible\n"
            "ABC0008,three.pdf,2,PII,Personal identifying information,,\n"
            "ABC0008,three.pdf,2,Redacted,,,\n");
  // The digest is computed twice: with the program's own hash function and with the sha256sum
  // tool, because the first check alone would pass if that function were wrong in the same way on
  // both sides. The tool prints the file name after the 64 hex digits, hence the cut.
  for (const state::OutFile& file : report->files) {
    EXPECT_EQ(file.sha256, sha256_hex(testing::read_bytes(file.output))) << file.output;
    auto digest = testing::run_process({"sha256sum", file.output});
    EXPECT_EQ(digest.out.substr(0, 64), file.sha256);
  }
  EXPECT_EQ(testing::read_bytes(report->log), production_log(report->files));

  std::vector<std::string> progress;
  for (const ProgressEvent& e : events) {
    // Other phases report through the same callback and are left out here.
    if (e.phase != ProgressPhase::Pages) continue;
    progress.push_back(std::to_string(e.file) + "/" + std::to_string(e.files) + ":" +
                       std::to_string(e.page) + "/" + std::to_string(e.pages));
  }
  // `page` and `pages` count over the whole job, not per document: the only page of the second
  // document is reported as 4 of 4.
  EXPECT_EQ(progress, (std::vector<std::string>{"0/2:1/4", "0/2:2/4", "0/2:3/4", "1/2:4/4"}));
}

// A redaction on a page the document lacks was meant for other content:
// the production is refused before any folder is made, with the page and
// the document's length, also when the file changed after the review.
TEST_F(Production, ARedactionOnAPageTheDocumentLacksIsRefused) {
  // `page` is the zero-based index put into the job; the expected message names it one higher.
  struct Case {
    const char* what;
    int pages_at_review, pages_at_production;
    std::uint16_t page;
    const char* message;
  };
  // In the second case index 19 was a real page while the document had 117 pages. With 19 pages
  // the last index is 18, so the same box now has no target and the message speaks of page 20.
  const Case cases[] = {
      {"one page", 1, 1, 5, "short.pdf: page 6 has no redaction target; the document has 1 page"},
      {"replaced before its first read", 117, 19, 19,
       "short.pdf: page 20 has no redaction target; the document has 19 pages"},
  };
  for (const Case& c : cases) {
    std::string path = source("short.pdf", c.pages_at_review);
    Job job = testing::job_for({source("fine.pdf", 2), path}, out);
    // The box on page 0 is valid in both cases, so the refusal can only come from the second one.
    job.docs[1].redactions = {{0, {{0.1f, 0.1f, 0.2f, 0.05f}}, ""},
                              {c.page, {{0.1f, 0.1f, 0.2f, 0.05f}}, ""}};
    // This must come after the job is built: the job keeps the path and its boxes while the
    // document under them changes length.
    source("short.pdf", c.pages_at_production);
    auto report = run(job);
    ASSERT_FALSE(report) << c.what;
    EXPECT_EQ(report.error().message, c.message) << c.what;
    EXPECT_TRUE(report.error().is(ErrorKind::InvalidArgument)) << c.what;
    // Index 1 is short.pdf; fine.pdf comes first so that a document index left at zero would be
    // noticed.
    EXPECT_EQ(report.error().doc, 1u) << c.what;
    EXPECT_EQ(report.error().page, c.page) << c.what;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

// Every CSV log of a source whose name holds a line break, a quote and a
// comma reads, with Python's csv module, as one row per file or redaction
// with the name whole; the DAT keeps one record per line and nine fields;
// no produced file's name holds a control character.
TEST_F(Production, ASourceNamedWithLineBreaksKeepsEveryLogWhole) {
  // The name mixes a CR LF pair with a lone CR, since code that handles only one of the two would
  // still split a row or record at the other.
  const std::string name = "Letter\r\nsigned, \"final\"\r.pdf";
  std::string path = source(name, 2);
  Job job = testing::job_for({path}, out);
  job.bates.enabled = true;
  job.docs[0].redactions = {{0, {{0.1f, 0.1f, 0.2f, 0.05f}}, "PII"},
                            {1, {{0.1f, 0.1f, 0.2f, 0.05f}}, "Privileged,\r\ncounsel"}};
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  // In the file name the line breaks are dropped and the quotes become underscores, while the
  // comma stays.
  EXPECT_EQ(fs::path(report->files.at(0).output).filename(),
            "Lettersigned, _final_ (produced).pdf");
  ASSERT_TRUE(report->verification);

  // Prints each file's rows as JSON: a list of lists of cells.
  const std::string rows_of = R"(
import csv, json, sys
for path in sys.argv[1:]:
    with open(path, newline='', encoding='utf-8') as f:
        print(json.dumps(list(csv.reader(f, strict=True))))
)";
  // Opening with newline='' keeps Python from translating line breaks inside quoted cells, and
  // strict=True turns malformed CSV into an exception, which shows up as a nonzero exit code.
  // json.dumps escapes line breaks, so each log comes back as exactly one output line.
  auto parsed = testing::run_process(
      {"python3", "-c", rows_of, report->log, report->redaction_log, report->verification->log});
  ASSERT_EQ(parsed.exit_code, 0) << parsed.err;
  std::vector<Json> logs;
  std::istringstream lines(parsed.out);
  for (std::string line; std::getline(lines, line);) logs.push_back(*parse_json(line));
  ASSERT_EQ(logs.size(), 3u) << parsed.out;
  const Json& production = logs[0];
  // One header row and one row for the file. A line break that escaped its quotes would add rows.
  ASSERT_EQ(production.size(), 2u) << parsed.out;
  EXPECT_EQ(production[1][4], name);
  const Json& redactions = logs[1];
  ASSERT_EQ(redactions.size(), 3u) << parsed.out;
  EXPECT_EQ(redactions[1][1], name);
  EXPECT_EQ(redactions[2][3], "Privileged,\r\ncounsel");
  const Json& verification = logs[2];
  ASSERT_EQ(verification.size(), 2u) << parsed.out;
  EXPECT_EQ(verification[1][0], "Lettersigned, _final_ (produced).pdf");
  // Each row must be as wide as its own log's header; an unquoted comma in a name or reason would
  // make it wider.
  for (const Json& log : logs) {
    for (const Json& row : log) EXPECT_EQ(row.size(), log[0].size()) << to_compact(row);
  }

  // Named by Bates, the same source can be listed in load files too.
  job.name_by_bates = true;
  job.load_files = true;
  auto listed = run(job);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_TRUE(listed->load_files);
  std::string dat = testing::read_bytes(listed->load_files->dat);
  // The file opens with a UTF-8 byte order mark. It is removed so that the first record starts
  // with its first field.
  ASSERT_TRUE(dat.starts_with("\xEF\xBB\xBF"));
  dat.erase(0, 3);
  std::vector<std::string> records;
  // Records are cut by hand at CR LF and not with getline, so a lone CR or LF inside a record
  // stays in it and is caught by the check below.
  for (std::size_t start = 0; start < dat.size();) {
    std::size_t end = dat.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a record without its line end";
    records.push_back(dat.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(records.size(), 2u) << dat;
  for (const std::string& record : records) {
    // Separators stand between fields only, so a record has one fewer than there are fields.
    EXPECT_EQ(std::count(record.begin(), record.end(), '\x14'), std::ssize(kDatFields) - 1)
        << record;
    EXPECT_EQ(record.find_first_of("\r\n"), std::string::npos) << record;
  }
  // Inside the field the CR LF pair and the lone CR each turn into one C2 AE sequence, and the
  // quotes and the comma stay as they are. C3 BE encloses the value.
  EXPECT_NE(records[1].find("\xC3\xBELetter\xC2\xAEsigned, \"final\"\xC2\xAE.pdf\xC3\xBE"),
            std::string::npos)
      << records[1];
}

TEST_F(Production, PagesKeepTheirOrderAndKindAcrossBatches) {
  Job job = testing::job_for({source("long.pdf", 70)}, out);
  // Flattened pages then keep no text at all, which tells them apart.
  job.searchable_redacted = false;
  // The picks include the first and last page, three pages in a row and single pages between kept
  // ones, so a page moved across any of these borders shows up as text where none is expected or
  // the reverse.
  const std::set<int> redacted = {0, 31, 32, 33, 64, 69};
  for (int page : redacted) {
    job.docs[0].redactions.push_back(
        {static_cast<std::uint16_t>(page), {{0.1f, 0.1f, 0.2f, 0.05f}}, ""});
  }
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  const std::string& pdf = report->files.at(0).output;
  auto document = pdf::Document::open(pdf);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->page_count(), 70);
  for (int index = 0; index < 70; ++index) {
    auto page = testing::read_produced_page(pdf, index);
    ASSERT_TRUE(page) << index;
    // The text holds the page's own number, so finding it proves that the page kept its text and
    // also that it is in its old place.
    std::string expected = "long.pdf page " + std::to_string(index + 1);
    bool has_text = page->text.text.find(expected) != std::string::npos;
    EXPECT_EQ(has_text, !redacted.contains(index)) << index << ": " << page->text.text;
  }
}

// The fixed clock gives both runs the same folder name, so the second run must step aside with a
// counter and leave the first folder alone.
TEST_F(Production, TwoProductionsInOneMinuteGetTwoFolders) {
  Job job = testing::job_for({source("a.pdf", 1)}, out);
  auto first = run(job);
  auto second = run(job);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->folder, (out / "Production 2024-03-07 0905").string());
  EXPECT_EQ(second->folder, (out / "Production 2024-03-07 0905 (2)").string());
  // One PDF and the production, redaction and verification logs.
  EXPECT_EQ(names_in(second->folder).size(), 4u);
}

TEST_F(Production, NamesFollowTheSourceUnlessNumberingIsOn) {
  struct Case {
    const char* what;
    bool enabled, by_bates;
    std::string prefix;
    std::uint64_t start, digits;
    std::vector<std::string> files;
  };
  // Naming by Bates takes effect only while numbering is on, as the first case shows. Characters
  // such as "/" and ":" in a prefix become underscores in the file name. `digits` is a minimum
  // width: 1000000 needs seven digits and is written in full although six were asked for. Two
  // documents of two pages then take 1000000 to 1000001 and 1000002 to 1000003.
  const Case cases[] = {
      {"by source", false, true, "DOC", 1, 6, {"a.b (produced).pdf", "a.b (produced) (2).pdf"}},
      {"by Bates, prefix cleaned",
       true,
       true,
       "A/B:",
       1000000,
       6,
       {"A_B_1000000-A_B_1000001.pdf", "A_B_1000002-A_B_1000003.pdf"}},
      {"Bates on, named by source",
       true,
       false,
       "X",
       1,
       1,
       {"a.b (produced).pdf", "a.b (produced) (2).pdf"}},
  };
  // The inner dot shows that only the last extension is cut off. Each job lists this path twice,
  // so names taken from the source collide and the second file gets a counter.
  std::string path = source("a.b.pdf", 2);
  for (const Case& c : cases) {
    Job job = testing::job_for({path, path}, out / c.what);
    job.bates.enabled = c.enabled;
    job.name_by_bates = c.by_bates;
    job.bates.prefix = c.prefix;
    job.bates.start = c.start;
    job.bates.digits = c.digits;
    auto report = run(job);
    ASSERT_TRUE(report) << report.error();
    ASSERT_EQ(report->files.size(), 2u);
    EXPECT_EQ(fs::path(report->files[0].output).filename(), c.files[0]) << c.what;
    EXPECT_EQ(fs::path(report->files[1].output).filename(), c.files[1]) << c.what;
  }
}

// A document without pages uses up no number. Its report still carries one as first and last, the
// number the next document then starts with, so DOC000001 appears for both files here.
TEST_F(Production, ADocumentWithoutPagesKeepsTheNumberForTheNext) {
  auto empty = folder / "empty.pdf";
  testing::write_file(empty, testing::build_pdf({}));
  Job job = testing::job_for({empty.string(), source("b.pdf", 2)}, out);
  std::vector<ProgressEvent> events;
  auto report = run(job, &events);
  ASSERT_TRUE(report) << report.error();
  ASSERT_EQ(report->files.size(), 2u);
  EXPECT_EQ(report->files[0].pages, 0u);
  EXPECT_EQ(report->files[0].first, "DOC000001");
  EXPECT_EQ(report->files[0].last, "DOC000001");
  EXPECT_EQ(report->files[1].first, "DOC000001");
  EXPECT_EQ(report->files[1].last, "DOC000002");
  // Two page events for two documents: the empty one reports none.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const ProgressEvent& e) { return e.phase == ProgressPhase::Pages; }),
            2);
  // An outside tool confirms that the PDF written for zero pages is still well formed.
  auto check = testing::run_process({"qpdf", "--check", report->files[0].output});
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

// An empty job is not an error. It goes through and writes its logs with their headers alone.
TEST_F(Production, AJobWithoutDocumentsLeavesOnlyHeaderLogs) {
  auto report = run(testing::job_for({}, out));
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(report->files.empty());
  EXPECT_EQ(report->pages, 0u);
  EXPECT_EQ(testing::read_bytes(report->log),
            "Bates Begin,Bates End,Pages,Redactions,Source File,Produced File,SHA-256,Withheld\n");
  EXPECT_EQ(testing::read_bytes(report->redaction_log), kRedactionLogHeader);
}

TEST_F(Production, FailuresStopAtOnceAndLeaveWhatWasWritten) {
  std::string good = source("good.pdf", 1);
  std::string missing = (folder / "missing.pdf").string();

  // Counting pass: it runs before the folder is made, so nothing is made.
  auto counting = run(testing::job_for({good, missing}, out / "counting"));
  ASSERT_FALSE(counting);
  EXPECT_EQ(counting.error(), "Could not open this PDF (No such file or directory (os error 2)).");
  EXPECT_FALSE(fs::exists(out / "counting"));

  // Third document changed after counting: two PDFs stay, no logs, and the
  // folder says it is not a finished production.
  std::string third = source("third.pdf", 1);
  Job job = testing::job_for({good, source("second.pdf", 1), third}, out / "third");
  // The event's file index 1 is the second document, so the third is overwritten while the
  // production is running but before its own turn. Repeated events write the same content again,
  // which does no harm.
  auto failed = run(job, nullptr, [&](const ProgressEvent& event) {
    if (event.file == 1) testing::write_file(third, "not a PDF any more");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "third.pdf changed since it was opened. Open it again and check its redactions.");
  EXPECT_EQ(
      names_in(out / "third" / "Production 2024-03-07 0905"),
      (std::vector<std::string>{"INCOMPLETE.txt", "good (produced).pdf", "second (produced).pdf"}));

  // Output folder that cannot be made.
  testing::write_file(folder / "a file", "");
  // A regular file stands where a folder is needed, so no production folder can be created beneath
  // it.
  auto blocked = run(testing::job_for({good}, folder / "a file"));
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message.starts_with("Cannot create the output folder " +
                                                  (folder / "a file").string() + "/Production "))
      << blocked.error();
}

TEST_F(Production, ALogNameTakenMeanwhileGetsACounter) {
  Job job = testing::job_for({source("a.pdf", 1)}, out);
  // The hook writes on every event, so the log's name is already taken when the production comes
  // to write it. The existing file must survive, and the report must give the path that was really
  // used.
  auto report = run(job, nullptr, [&](const ProgressEvent&) {
    testing::write_file(out / "Production 2024-03-07 0905" / "Production log.csv", "theirs");
  });
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->log, (out / "Production 2024-03-07 0905" / "Production log (2).csv").string());
  EXPECT_EQ(testing::read_bytes(out / "Production 2024-03-07 0905" / "Production log.csv"),
            "theirs");
}

TEST_F(Production, ReasonsAreQuotedInTheLog) {
  Job job = testing::job_for({source("a.pdf", 1)}, out);
  // The comma, the quotes and the line feed each call for quoting. The cell is enclosed in quotes,
  // inner quotes are doubled and the line feed is kept as it is. A free-text reason gets no
  // description.
  job.docs[0].redactions = {{0, {{0.1f, 0.1f, 0.3f, 0.05f}}, "Privileged, \"counsel\"\nsee memo"}};
  auto report = run(job);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(testing::read_bytes(report->redaction_log),
            "Bates Number,Source File,Source Page,Reason,Description,Note,Kept Visible\n"
            "DOC000001,a.pdf,1,\"Privileged, \"\"counsel\"\"\nsee memo\",,,\n");
}

// The command around the work: blank output folders, history, events.
class ProduceCommand : public Production {
 protected:
  // The state file lies in the test's own folder, which exists by now because base class members
  // are built first. Tests can therefore read it back from disk.
  state::Store store{folder / "state.json", state::State{.install_id = "id"}};
  commands::Dispatcher dispatcher{commands::command_table(), 1};

  commands::Answer produce(const Json& job, std::vector<Json>* events = nullptr) {
    commands::CommandContext context;
    context.store = &store;
    // The pointer is captured by value, so the callback does not depend on this function's
    // parameter. Events with other names are dropped.
    context.emit = [events](std::string_view name, const Json& payload) {
      if (events != nullptr && name == "produce-progress") events->push_back(payload);
    };
    return testing::call(dispatcher, "produce", Json{{"job", job}}, context);
  }

  // Numbering is off, yet its settings are all spelled out, because the command refuses a job that
  // lacks one such as `position`.
  Json job_json(const std::vector<std::string>& paths, const std::string& out_dir) {
    Json docs = Json::array();
    for (const auto& path : paths) docs.push_back({{"path", path}});
    return {{"docs", docs},
            {"bates",
             {{"enabled", false},
              {"prefix", ""},
              {"start", 1},
              {"digits", 1},
              {"position", "br"},
              {"size", 10},
              {"margin", 18}}},
            {"out_dir", out_dir},
            {"name_by_bates", false},
            {"dpi", 100}};
  }
};

TEST_F(ProduceCommand, ABlankFolderMeansTheOutputRootAndSuccessLeadsTheHistory) {
  ASSERT_TRUE(store.set_output_root((folder / "root").string()));
  // An older entry is needed to prove the order: with an empty history, a new report would come
  // first wherever it was inserted.
  state::Report older;
  older.folder = "/older";
  ASSERT_TRUE(store.insert_report(older));
  std::vector<Json> events;
  auto answer = produce(job_json({source("a.pdf", 2)}, "   "), &events);
  ASSERT_TRUE(answer) << answer.error();
  Json report = testing::json_of(*answer);
  EXPECT_TRUE(
      report["folder"].get<std::string>().starts_with((folder / "root/Production ").string()))
      << report;
  // The pages' events, then the check's.
  std::erase_if(events, [](const Json& e) { return e.contains("phase"); });
  EXPECT_EQ(events.size(), 2u);
  // The whole compact text is compared, so an added, missing or renamed key fails as well as a
  // wrong value.
  EXPECT_EQ(to_compact(events.back()), R"({"file":0,"files":1,"page":2,"pages":2})");

  // The history is loaded from the file and not taken from the store in memory, which proves that
  // the report was saved.
  auto history = state::load_state(folder / "state.json").history;
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].folder, report["folder"]);
  EXPECT_EQ(history[1].folder, "/older");
}

TEST_F(ProduceCommand, FailureLeavesTheHistoryAlone) {
  auto answer = produce(job_json({(folder / "missing.pdf").string()}, out.string()));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Could not open this PDF (No such file or directory (os error 2)).");
  EXPECT_TRUE(store.snapshot().history.empty());

  // The job has no documents, which alone would be accepted, so the missing `position` is the one
  // reason left for the refusal. It comes while the arguments are read, before any folder is made.
  Json no_position = job_json({}, (folder / "never").string());
  no_position["bates"].erase("position");
  auto refused = produce(no_position);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("invalid args `job` for command `produce`: "))
      << refused.error();
  EXPECT_FALSE(fs::exists(folder / "never"));
}

}  // namespace
}  // namespace qm::produce
