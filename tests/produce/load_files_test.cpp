/*
 * Runs whole productions on small PDFs made for each test, then reads back what was written and
 * compares it with the returned report and with the disk. The DAT is parsed by a reader kept here,
 * so a mistake in the program's writer is not repeated in the check. The fixture supplies the
 * sources and the shared expectations, which one test reaches through a job run in place and
 * another through a pool of engines. Further tests cover jobs that are refused, reports that are
 * read back from JSON, and the load file step run on its own after a finished production.
 */
#include "produce/load_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "engine/pool_helpers.h"
#include "engine/pool_runner.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/logs.h"
#include "produce/produced_file.h"
#include "produce/sources.h"
#include "state/records.h"
#include "util/path_name.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;

// The time is built from local fields, because the folder name carries the local minute. Years
// count from 1900 and months from zero, so tm_mon 11 is December, and tm_isdst of -1 leaves mktime
// to work out whether summer time applies.
std::chrono::system_clock::time_point at_1702() {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 14;
  local.tm_hour = 17;
  local.tm_min = 2;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}
// Must agree with at_1702(): the tests that pass that time expect the production folder, and the
// load files named after it, to carry this name.
constexpr const char* kVolume = "Production 2026-12-14 1702";

// Around the second line of alpha's first page, 600 points from the bottom.
constexpr pdf::Rect kHartwell{0.05f, 1 - 620.0f / 792, 0.6f, 40.0f / 792};

// Keeps empty parts, so n separators give n + 1 parts: "a\r\nb\r\n" split on CRLF gives "a", "b"
// and "". Callers use that last empty part to tell that the text ended with the separator. The
// separator must not be empty, as the search would then never move on.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string::npos;) {
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// The search goes on after the text just put in, so a replacement is not scanned again: four þ
// with þþ turned into þ give two, not one. An empty `from` would match without end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A DAT read as an importer reads it, written here apart from the program's
// writer: a byte-order mark, CRLF lines, values split on 0x14, each between
// þ quotes with its þ doubled and ® for a line break. Nothing when the text
// breaks any of these rules.
std::optional<std::vector<std::vector<std::string>>> read_dat(const std::string& bytes) {
  // In UTF-8 the quote takes two bytes, so the lengths below are taken from quote.size() and not
  // counted as one character.
  const std::string bom = "\xEF\xBB\xBF", quote = "\u00FE";
  if (bytes.rfind(bom, 0) != 0) return std::nullopt;
  std::vector<std::string> lines = split(bytes.substr(bom.size()), "\r\n");
  if (lines.back() != "") return std::nullopt;  // every line ends in CRLF
  // Drops the empty part after the last CRLF. Bytes that hold the mark and nothing else therefore
  // give an empty table, not a failure.
  lines.pop_back();
  std::vector<std::vector<std::string>> table;
  for (const std::string& line : lines) {
    // The split has used up each CRLF pair, so a CR or LF still found here stands alone inside a
    // line.
    if (line.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    std::vector<std::string> values;
    for (const std::string& field : split(line, "\x14")) {
      // The length is checked first. A field made of a single þ both starts and ends with the
      // quote, yet it has no closing one, and taking two quotes off its size would wrap around.
      if (field.size() < 2 * quote.size() || field.rfind(quote, 0) != 0 ||
          field.substr(field.size() - quote.size()) != quote) {
        return std::nullopt;
      }
      std::string inner = field.substr(quote.size(), field.size() - 2 * quote.size());
      // Each ® comes back as "\n", whatever break the source name had, so a name to be compared
      // after this reading should use "\n" for its line breaks.
      values.push_back(replaced(replaced(inner, quote + quote, quote), "\u00AE", "\n"));
    }
    table.push_back(std::move(values));
  }
  return table;
}

// A directory iterator promises no order, so the names are sorted to let callers compare them with
// a fixed list. Subfolders would be listed as well, but not entered.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

// Gives each test a folder of its own and the helpers to fill it with sources, set up a job and
// check the result.
class LoadFilesTest : public ::testing::Test {
 protected:
  // Named after the running test, so that tests do not share files. It has to stay above `out`,
  // whose initialiser uses it, since members are initialised in the order they are declared.
  fs::path folder = testing::fresh_folder(
      std::string("load-files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Only a path at this point: nothing here creates it, which lets a test check that a refused job
  // left no output folder.
  fs::path out = folder / "out";

  // A source whose pages hold these lines of text, from the top.
  std::string source(const std::string& name, const std::vector<std::vector<std::string>>& pages) {
    std::vector<PageSpec> layout(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      // Lines start 720 points up and go down by 120, so the second one sits at 600. kHartwell
      // spans 580 to 620 on a page 792 high and so covers that line but not the first. Changing
      // either number moves the text away from the redaction.
      float y = 720;
      for (const std::string& line : pages[p]) {
        layout[p].text.push_back({.y = y, .text = line});
        y -= 120;
      }
    }
    auto path = folder / name;
    testing::write_file(path, testing::build_pdf(layout));
    return path.string();
  }

  // Three sources: two pages whose first carries a word to redact, one
  // page under a name holding a þ, a comma and a line break, three pages.
  std::vector<std::string> alpha_memo_three() {
    // The page counts of 2, 1 and 3 fix the numbers used by the checks: DOC000001 to DOC000002,
    // DOC000003 alone, and DOC000004 to DOC000006.
    return {source("alpha.pdf", {{"Alpha keeps this", "Hartwell"}, {"Alpha second page"}}),
            source("Th\u00FEorn, notes\nfinal.pdf", {{"Memo text"}}),
            source("three.pdf", {{"One of three"}, {"Two of three"}, {"Three of three"}})};
  }

  // Checks the load files of a production of alpha_memo_three(), with
  // kHartwell redacted, against its report and the disk.
  void expect_load_files(const state::Report& report) {
    // An ASSERT leaves only this helper, not the test that called it, so a caller should not go on
    // to use the load files as if this check had passed.
    ASSERT_TRUE(report.load_files);
    fs::path produced(report.folder);
    // Taken from the folder and not from kVolume, because the test on several engines gives no
    // fixed time and its folder has another name.
    std::string volume = produced.filename().string();
    EXPECT_EQ(report.load_files->dat, (produced / "DATA" / (volume + ".dat")).string());
    EXPECT_EQ(report.load_files->opt, (produced / "DATA" / (volume + ".opt")).string());
    EXPECT_EQ(report.load_files->text_dir, (produced / "TEXT").string());
    // Comparing the whole listing also catches a stray extra file, such as a leftover from
    // writing, and not just a missing one.
    EXPECT_EQ(names_in(produced / "DATA"),
              (std::vector<std::string>{volume + ".dat", volume + ".opt"}));
    EXPECT_EQ(names_in(produced / "TEXT"),
              (std::vector<std::string>{"DOC000001.txt", "DOC000003.txt", "DOC000004.txt"}));
    // The logs are those of any production.
    EXPECT_EQ(testing::read_bytes(report.log), production_log(report.files));

    // Every DAT field against the report, and every path against the disk.
    auto dat = read_dat(testing::read_bytes(report.load_files->dat));
    ASSERT_TRUE(dat);
    // One row more than there are files, for the header. Document i is therefore at row i + 1 in
    // the loop below.
    ASSERT_EQ(dat->size(), report.files.size() + 1);
    EXPECT_EQ((*dat)[0], (std::vector<std::string>{"BEGBATES", "ENDBATES", "BEGATTACH", "ENDATTACH",
                                                   "PAGECOUNT", "FILENAME", "PRODFILE", "TEXTPATH",
                                                   "REDACTED", "REDACTIONS", "SHA256"}));
    auto opt = split(testing::read_bytes(report.load_files->opt), "\r\n");
    // The OPT has no header. Its extra part is the empty one after the last CRLF, so document i is
    // at opt[i].
    ASSERT_EQ(opt.size(), report.files.size() + 1);
    EXPECT_EQ(opt.back(), "");
    for (std::size_t i = 0; i < report.files.size(); ++i) {
      const state::OutFile& file = report.files[i];
      const std::vector<std::string>& row = (*dat)[i + 1];
      // Stops before the fixed column numbers below could read past the end of a short row.
      ASSERT_EQ(row.size(), 11u) << file.output;
      std::string name = final_component(file.output);
      EXPECT_EQ(row[0], file.first);
      EXPECT_EQ(row[1], file.last);
      // None of these documents is in a family.
      EXPECT_EQ(row[2], "");
      EXPECT_EQ(row[3], "");
      EXPECT_EQ(row[4], std::to_string(file.pages));
      EXPECT_EQ(row[5], final_component(file.source));
      EXPECT_EQ(row[6], name);
      EXPECT_EQ(row[7], "TEXT\\" + file.first + ".txt");
      EXPECT_EQ(row[8], file.redactions > 0 ? "Y" : "N");
      EXPECT_EQ(row[9], std::to_string(file.redactions));
      EXPECT_EQ(row[10], file.sha256);
      // Hashes the file as it lies on disk, so the digest in the report and the DAT has to belong
      // to the bytes finally written.
      EXPECT_EQ(sha256_hex(testing::read_bytes(produced / name)), file.sha256);
      // TEXTPATH is written with backslashes, so they are turned back into slashes to look the
      // file up here.
      EXPECT_TRUE(fs::exists(produced / replaced(row[7], "\\", "/"))) << row[7];
      EXPECT_EQ(opt[i],
                file.first + "," + volume + "," + name + ",Y,,," + std::to_string(file.pages));
    }
    // Row 2 is the second document, after the header and alpha. The name is spelt out so that the
    // þ, the comma and the line break are checked against a known value and not only against the
    // report.
    EXPECT_EQ((*dat)[2][5], "Th\u00FEorn, notes\nfinal.pdf");

    // Each document's text as produced: one part per page between form feeds,
    // the redacted word gone, the copied page's text kept.
    auto pages_of = [&](const std::string& label) {
      return split(testing::read_bytes(produced / "TEXT" / (label + ".txt")), "\f");
    };
    auto alpha = pages_of("DOC000001");
    // Exactly two parts for two pages means that form feeds stand between pages and none follows
    // the last one.
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_NE(alpha[0].find("Alpha keeps this"), std::string::npos) << alpha[0];
    EXPECT_EQ(alpha[0].find("Hartwell"), std::string::npos) << alpha[0];
    EXPECT_NE(alpha[1].find("Alpha second page"), std::string::npos) << alpha[1];
    // Compares the parts with a list made of the first part alone, which can only be equal when
    // the page has no form feed at all.
    EXPECT_EQ(pages_of("DOC000003"), std::vector<std::string>{pages_of("DOC000003")[0]});
    EXPECT_NE(pages_of("DOC000003")[0].find("Memo text"), std::string::npos);
    auto three = pages_of("DOC000004");
    ASSERT_EQ(three.size(), 3u);
    const char* expected[] = {"One of three", "Two of three", "Three of three"};
    for (std::size_t page = 0; page < 3; ++page) {
      EXPECT_NE(three[page].find(expected[page]), std::string::npos) << three[page];
    }
  }

  // Turns on the three options the load file tests share. Prefix, digits and start are left as
  // job_for() sets them, while the expected labels rely on "DOC", six digits and a start of 1.
  Job numbered_job(const std::vector<std::string>& paths) {
    Job job = testing::job_for(paths, out);
    job.bates.enabled = true;
    job.name_by_bates = true;
    job.load_files = true;
    return job;
  }
};

TEST_F(LoadFilesTest, WritesDatOptAndTextForEveryDocument) {
  Job job = numbered_job(alpha_memo_three());
  // The redaction is on page 0 of alpha alone, so its second page and the other two documents show
  // that text without a redaction is kept.
  job.docs[0].redactions = {{0, {kHartwell}, "PII"}};
  auto report = testing::produce_here(
      job, [](const ProgressEvent&) {}, {}, at_1702());
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(fs::path(report->folder).filename(), kVolume);
  expect_load_files(*report);
}

// Sends the job through read_job() and a pool of two engines, then applies the same checks as the
// run in place. The Bates values are written out because this job starts from JSON.
TEST_F(LoadFilesTest, AreWrittenByAnEngineWhenTheProductionRunsOnSeveral) {
  auto pool = engine::EnginePool::start(testing::pool_config(2));
  ASSERT_TRUE(pool) << pool.error();
  Json job = testing::job_json(alpha_memo_three(), out);
  job["bates"]["prefix"] = "DOC";
  job["bates"]["digits"] = 6;
  job["bates"]["start"] = 1;
  job["name_by_bates"] = true;
  job["load_files"] = true;
  // The rectangle is passed as the same page fractions that kHartwell holds, so both routes black
  // out the same word.
  Json rect = {{"x", kHartwell.x}, {"y", kHartwell.y}, {"w", kHartwell.w}, {"h", kHartwell.h}};
  job["docs"][0]["redactions"] =
      Json::array({{{"page", 0}, {"rects", Json::array({rect})}, {"label", "PII"}}});
  auto read = read_job(job);
  ASSERT_TRUE(read) << read.error();
  engine::PoolRunner runner(**pool);
  auto report = produce_job(runner, *read, {});
  ASSERT_TRUE(report) << report.error();
  expect_load_files(*report);
}

TEST_F(LoadFilesTest, WithoutTheOptionNothingIsAdded) {
  Job job = numbered_job({source("a.pdf", {{"A"}})});
  job.load_files = false;
  auto report = testing::produce_here(
      job, [](const ProgressEvent&) {}, {}, at_1702());
  ASSERT_TRUE(report) << report.error();
  EXPECT_FALSE(report->load_files);
  EXPECT_FALSE(fs::exists(fs::path(report->folder) / "DATA"));
  EXPECT_FALSE(fs::exists(fs::path(report->folder) / "TEXT"));
  // The member has to be absent from the JSON, not present as null, when no load files were asked
  // for.
  EXPECT_FALSE(to_json(*report).contains("load_files"));
}

// Jobs whose load files cannot be written are refused before any folder
// is made, each with its reason.
TEST_F(LoadFilesTest, JobsTheLoadFilesCannotDescribeAreRefusedFirst) {
  commands::Dispatcher dispatcher{commands::command_table(), 1};
  std::string plain = source("plain.pdf", {{"Plain"}});
  std::string comma = source("Smith, J.pdf", {{"Smith"}});
  // The command puts this text in front of the reader's own message, so each refusal is checked
  // twice: bare from read_job(), then with this prefix from the dispatcher.
  const std::string invalid = "invalid args `job` for command `produce`: ";
  const std::string cannot_list = "\": the OPT file has no way to hold a comma or a line break.";
  const struct {
    const char* what;
    std::function<void(Job&)> change;
    std::string error;  // empty: accepted
  } cases[] = {
      {"numbering off", [](Job& job) { job.bates.enabled = false; }, kLoadFilesNeedBates},
      {"a comma in the prefix", [](Job& job) { job.bates.prefix = "A,B"; },
       "Load files cannot list the Bates prefix \"A,B" + cannot_list},
      {"a comma in the suffix", [](Job& job) { job.bates.suffix = "-,"; },
       "Load files cannot list the Bates suffix \"-," + cannot_list},
      // No stamped text holds a line break, load files or not.
      {"a line break in the suffix", [](Job& job) { job.bates.suffix = "-\n"; },
       "bates `suffix`: contains a control character (U+000A)"},
      {"a comma in a file named after its source",
       [&](Job& job) {
         // The source with the comma is added second, so the message has to name the file at fault
         // and not simply the first one.
         job.docs.push_back({comma, {}});
         job.name_by_bates = false;
       },
       "Load files cannot list the file \"Smith, J.pdf" + cannot_list +
           " Name the produced files by Bates range, or rename the file."},
      {"a comma in a source of a file named by Bates",
       [&](Job& job) {
         job.docs.push_back({comma, {}});
       },
       ""},
      {"numbering off without load files",
       [](Job& job) {
         // Shows that the need for numbering comes from the load files: the same setting is
         // accepted once they are off.
         job.bates.enabled = false;
         job.load_files = false;
       },
       ""},
  };
  for (const auto& c : cases) {
    Job job = numbered_job({plain});
    c.change(job);
    // Written out by hand from the changed job. Only the fields used here follow `job`; a case
    // that changes another one, such as the digits, would have no effect until it is added to this
    // object.
    Json value = {{"docs", Json::array()},
                  {"bates",
                   {{"enabled", job.bates.enabled},
                    {"prefix", job.bates.prefix},
                    {"start", 1},
                    {"digits", 6},
                    {"suffix", job.bates.suffix},
                    {"position", "br"},
                    {"size", 10},
                    {"margin", 18}}},
                  {"out_dir", out.string()},
                  {"name_by_bates", job.name_by_bates},
                  {"dpi", 100},
                  {"load_files", job.load_files}};
    for (const JobDoc& doc : job.docs) value["docs"].push_back({{"path", doc.path}});

    EXPECT_EQ(static_cast<bool>(read_job(value)), c.error.empty()) << c.what;
    // Accepted jobs are only read, not produced. Running one would create `out` and break the
    // check for a missing folder in the cases after it.
    if (c.error.empty()) continue;
    EXPECT_EQ(read_job(value).error(), c.error) << c.what;
    auto answer = testing::call(dispatcher, "produce", Json{{"job", value}});
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error(), invalid + c.error) << c.what;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

// Reports from before load files existed still read; the member is strict
// once it is there.
TEST(LoadFilesRecord, ReadsOldAndNewReports) {
  const Json old_report = {{"folder", "/out/P1"},
                           {"created", "2026-12-14 17:02"},
                           {"files", Json::array()},
                           {"log", "/out/P1/Production log.csv"},
                           {"redaction_log", "/out/P1/Redaction log.csv"},
                           {"pages", 0}};
  auto old = state::report_from_json(old_report);
  ASSERT_TRUE(old) << old.error();
  EXPECT_FALSE(old->load_files);
  // Writing the old report again has to give the same JSON, so no empty load_files member may
  // creep in.
  EXPECT_EQ(to_json(*old), old_report);

  state::Report with = *old;
  with.load_files = state::LoadFiles{"/out/P1/DATA/P1.dat", "/out/P1/DATA/P1.opt", "/out/P1/TEXT"};
  Json written = to_json(with);
  EXPECT_EQ(written["load_files"], (Json{{"dat", "/out/P1/DATA/P1.dat"},
                                         {"opt", "/out/P1/DATA/P1.opt"},
                                         {"text_dir", "/out/P1/TEXT"}}));
  auto back = state::report_from_json(written);
  ASSERT_TRUE(back) << back.error();
  ASSERT_TRUE(back->load_files);
  EXPECT_EQ(back->load_files->opt, "/out/P1/DATA/P1.opt");
  EXPECT_EQ(back->load_files->text_dir, "/out/P1/TEXT");

  // One member missing, one of the wrong type, and the whole value of the wrong type. The second
  // string is the name the error must mention.
  const std::pair<Json, std::string> damaged[] = {
      {Json{{"dat", "d"}, {"opt", "o"}}, "text_dir"},
      {Json{{"dat", 1}, {"opt", "o"}, {"text_dir", "t"}}, "dat"},
      {Json("d"), "load_files"},
  };
  for (const auto& [member, named] : damaged) {
    // Starts from a report that was just read without error, so the replaced member is the only
    // possible cause of the failure.
    Json report = written;
    report["load_files"] = member;
    auto read = state::report_from_json(report);
    ASSERT_FALSE(read) << member;
    EXPECT_NE(read.error().find(named), std::string::npos) << read.error();
  }
}

}  // namespace
}  // namespace qm::produce

namespace qm::produce {
namespace {

// The step on its own, after a production without load files: what it
// leaves when it cannot finish, and the text a page cannot smuggle in.
class LoadFilesStep : public LoadFilesTest {
 protected:
  // A finished production of one document, and the job to add load files to it.
  std::pair<Job, state::Report> produced(const std::vector<std::vector<std::string>>& pages) {
    Job job = numbered_job({source("doc.pdf", pages)});
    // Off for the production and on again afterwards, so that add_load_files() is the first to
    // write load files in this folder.
    job.load_files = false;
    auto report = testing::produce_here(
        job, [](const ProgressEvent&) {}, {}, at_1702());
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. After a
    // failure the caller gets an empty report.
    EXPECT_TRUE(report) << report.error();
    job.load_files = true;
    return {job, report ? *report : state::Report{}};
  }
};

TEST_F(LoadFilesStep, LeavesNoDatOrOptWhenItCannotFinish) {
  const struct {
    const char* what;
    std::function<void(const state::Report&, std::stop_source&)> before;
    std::string error;
  } cases[] = {
      {"a stop request", [](const state::Report&, std::stop_source& stop) { stop.request_stop(); },
       kCancelledMessage},
      {"a produced file gone",
       [](const state::Report& report, std::stop_source&) { fs::remove(report.files[0].output); },
       "Cannot read the text of DOC000001-DOC000002.pdf: "},
  };
  for (const auto& c : cases) {
    // Each case gets a new production, since the one before may have lost its PDF.
    auto [job, report] = produced({{"One"}, {"Two"}});
    std::stop_source stop;
    c.before(report, stop);
    auto added = add_load_files(job, report.folder, report, stop.get_token());
    ASSERT_FALSE(added) << c.what;
    // Only the start is compared, as the text after the colon gives the cause and depends on what
    // failed.
    EXPECT_TRUE(added.error().starts_with(c.error)) << added.error();
    EXPECT_FALSE(report.load_files) << c.what;
    EXPECT_FALSE(fs::exists(fs::path(report.folder) / "DATA" / (std::string(kVolume) + ".dat")))
        << c.what;
    // Frees the name for the next case, which runs with the same fixed time. With the folder still
    // there, the next one could not be called kVolume, and the check on the .dat path would pass
    // without testing anything.
    fs::remove_all(report.folder);
  }
}

TEST_F(LoadFilesStep, FormFeedsInTheTextAreOnlyPageBreaks) {
  auto [job, report] = produced({{"before\fafter"}, {"second"}});
  auto added = add_load_files(job, report.folder, report);
  ASSERT_TRUE(added) << added.error();
  std::string text = testing::read_bytes(fs::path(report.folder) / "TEXT" / "DOC000001.txt");
  auto pages = split(text, "\f");
  // The first page's own text holds a form feed. Three parts here would mean that it was passed on
  // and that the later text had moved to a wrong page.
  ASSERT_EQ(pages.size(), 2u) << text;
  EXPECT_NE(pages[0].find("before"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("after"), std::string::npos) << pages[0];
  EXPECT_EQ(text.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace qm::produce

namespace qm::produce {
namespace {

// The window's default folder under a home whose name is not UTF-8: the
// engine writing the load files must find the very folder the PDFs are in.
TEST(LoadFilesOnEngines, ReachAFolderWhoseNameIsNotUtf8) {
  // A lone 0xE9 byte starts a longer sequence in UTF-8 and nothing follows it, so this folder name
  // is not valid text.
  auto home = testing::fresh_folder("load-files-odd-home") / "caf\xe9";
  fs::create_directories(home);
  // Kept outside the odd folder, because this path goes into the job's JSON, which has to be valid
  // UTF-8.
  std::string pdf = (home.parent_path() / "a.pdf").string();
  testing::write_file(pdf, testing::build_pdf({PageSpec{.text = {{.text = "Odd home"}}}}));
  // Bates settings are given here as an array, in the order enabled, prefix, start, digits,
  // suffix, position, size and margin. "H" with start 1 and three digits gives H001. The empty
  // out_dir asks for the default folder.
  Json job = {{"docs", Json::array({{{"path", pdf}}})},
              {"bates", Json::array({true, "H", 1, 3, "", "br", 10, 18})},
              {"out_dir", ""},
              {"name_by_bates", true},
              {"dpi", 100},
              {"load_files", true}};
  // Run as a separate process so that HOME can be changed for it alone. XDG_CONFIG_HOME is removed
  // so that a setting of the person running the tests cannot play a part.
  auto run = testing::run_process({"env", "-u", "XDG_CONFIG_HOME", "HOME=" + home.string(),
                                   QUILLMARCH_EXE, "call", "produce", to_compact({{"job", job}})});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  auto report = parse_json(run.out);
  ASSERT_TRUE(report) << run.out;
  ASSERT_TRUE(report->contains("load_files")) << run.out;
  // Only the last part of the reported folder is used. The parent is rebuilt from `home`, since
  // JSON text cannot carry the 0xE9 byte as it is.
  auto folder = home / "Quillmarch" / fs::path((*report)["folder"].get<std::string>()).filename();
  EXPECT_TRUE(fs::is_regular_file(folder / "TEXT" / "H001.txt"));
  EXPECT_TRUE(fs::is_regular_file(folder / "DATA" / (folder.filename().string() + ".dat")));
  EXPECT_NE(testing::read_bytes(folder / "TEXT" / "H001.txt").find("Odd home"), std::string::npos);
}

}  // namespace
}  // namespace qm::produce
