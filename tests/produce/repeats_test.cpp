/*
 * Checks that a production is refused when a word under a redaction box can still be read
 * elsewhere in the job's documents. Each test writes small PDFs, looks up a word's rectangle in
 * the page itself, boxes it and then runs the production, the search behind the refusal or the
 * command that lists the places. The search works on the result of counting the sources, so that
 * step comes first. Pages count from zero in jobs and results and from one in messages.
 */
#include "produce/repeats.h"

#include <gtest/gtest.h>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "engine/pool_helpers.h"
#include "fixtures/pdf_writer.h"
#include "ocr/scan_fixture.h"
#include "pdf/page_commands.h"
#include "produce/produced_file.h"
#include "produce/sources.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;

class Repeats : public ::testing::Test {
 protected:
  fs::path folder = testing::fresh_folder(
      std::string("repeats-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Not created here, so its absence after a refusal shows that nothing was written.
  fs::path out = folder / "out";

  // A document of one line per page.
  std::string source(const std::string& name, const std::vector<std::string>& lines) {
    std::vector<PageSpec> pages;
    for (const std::string& line : lines) pages.push_back({.text = {{.text = line}}});
    auto path = folder / name;
    testing::write_file(path, testing::build_pdf(pages));
    return path.string();
  }

  // The rectangle of the word on the page, as the viewer boxes a clicked word.
  static pdf::Rect word_rect(const std::string& path, std::uint16_t page, const std::string& text) {
    auto words = pdf::page_words(path, page);
    if (!words) ADD_FAILURE() << words.error();
    for (const pdf::Word& word : words.value_or(std::vector<pdf::Word>{})) {
      if (word.text == text) return word.rect;
    }
    ADD_FAILURE() << text << " is not on page " << page << " of " << path;
    return {};
  }

  static Redaction box(const std::string& path, std::uint16_t page, const std::string& text) {
    return {page, {word_rect(path, page, text)}, "PII"};
  }
};

TEST_F(Repeats, AStringBoxedOnOnePageAndReadableOnAnotherIsRefusedByName) {
  // The number is boxed on the first page only. It stays readable on the second page and in a
  // second document, which gives one repeat within the source and one across documents.
  std::string twice = source("twice.pdf", {"SSN 123-45-6789", "Again 123-45-6789 here"});
  std::string other = source("other.pdf", {"Nothing", "Copy of 123-45-6789"});
  Job job = testing::job_for({twice, other}, out);
  job.docs[0].redactions = {box(twice, 0, "123-45-6789")};

  auto refused = testing::produce_here(job);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::UnredactedRepeats));
  // Each place takes one line. The other document is named only when the repeat lies outside the
  // one that holds the box.
  EXPECT_EQ(refused.error().message,
            "123-45-6789 is redacted on page 1 of twice.pdf but not on page 2\n"
            "123-45-6789 is redacted on page 1 of twice.pdf but not on page 2 of other.pdf\n"
            "Redact them too, or produce with \"unredacted_repeats\": \"allow\" to leave them as "
            "they are.");
  EXPECT_FALSE(fs::exists(out));

  // The places and their rectangles, as the Produce dialog boxes them.
  auto counted = count_sources(job, {});
  ASSERT_TRUE(counted);
  auto repeats = find_unredacted_repeats(job, *counted, {});
  ASSERT_TRUE(repeats);
  ASSERT_EQ(repeats->size(), 2u);
  EXPECT_EQ((*repeats)[0].at_doc, 0u);
  EXPECT_EQ((*repeats)[0].at_page, 1);
  EXPECT_EQ((*repeats)[1].at_doc, 1u);
  EXPECT_EQ((*repeats)[1].at_page, 1);
  const std::pair<const Repeat*, pdf::Rect> places[] = {
      {&(*repeats)[0], word_rect(twice, 1, "123-45-6789")},
      {&(*repeats)[1], word_rect(other, 1, "123-45-6789")}};
  for (const auto& [repeat, expected] : places) {
    ASSERT_EQ(repeat->rects.size(), 1u);
    // Coordinates are floats, so they are compared with a small tolerance instead of exactly.
    EXPECT_NEAR(repeat->rects[0].x, expected.x, 0.01f);
    EXPECT_NEAR(repeat->rects[0].y, expected.y, 0.01f);
    EXPECT_NEAR(repeat->rects[0].w, expected.w, 0.01f);
    EXPECT_NEAR(repeat->rects[0].h, expected.h, 0.01f);
  }

  // Boxing the places the refusal named lets the production through.
  Job boxed = job;
  for (const Repeat& repeat : *repeats) {
    boxed.docs[repeat.at_doc].redactions.push_back(
        {static_cast<std::uint16_t>(repeat.at_page), repeat.rects, "PII"});
  }
  auto produced = testing::produce_here(boxed);
  EXPECT_TRUE(produced) << produced.error();

  // So does the job's word that the repeats are meant.
  job.out_dir = (folder / "allowed").string();
  job.allow_unredacted_repeats = true;
  auto allowed = testing::produce_here(job);
  EXPECT_TRUE(allowed) << allowed.error();
}

// What counts as the same string: any case and spacing, not a part of a
// longer word, and only strings long enough to mean something.
TEST_F(Repeats, OnlyTheSameWholeStringOfFourCharactersOrMoreCounts) {
  // `boxed_line` becomes page 1 and `other_line` page 2; `boxed_word` must match a whole word of
  // the first.
  struct Case {
    const char* what;
    std::string boxed_line, boxed_word, other_line;
    bool refused;
  };
  // Whole words are compared, so "Hart" does not match "Hartwell", nor "4417" the longer "44170".
  // "ABC" does return unchanged but has three characters, one too few. Capitals and a trailing
  // comma make no difference.
  const Case cases[] = {
      {"other case", "Witness Hartwell", "Hartwell", "met HARTWELL today", true},
      {"inside a longer word", "Witness Hart", "Hart", "Hartwell came", false},
      {"a longer number", "Account 4417", "4417", "Account 44170", false},
      {"three characters", "Code ABC", "ABC", "Code ABC again", false},
      {"punctuation after it", "Call Hartwell", "Hartwell", "Hartwell, again", true},
  };
  for (const Case& c : cases) {
    std::string path = source(std::string(c.what) + ".pdf", {c.boxed_line, c.other_line});
    Job job = testing::job_for({path}, out);
    job.docs[0].redactions = {box(path, 0, c.boxed_word)};
    auto report = testing::produce_here(job);
    EXPECT_EQ(!report, c.refused) << c.what << ": " << (report ? "" : report.error().message);
    // The right outcome for another reason, such as an unreadable source, would prove nothing, so
    // the kind of error is checked too.
    if (!report) {
      EXPECT_TRUE(report.error().is(ErrorKind::UnredactedRepeats)) << c.what;
    }
  }
}

// The refusal names each page once, with how often it repeats the string
// there, and counts the pages past the tenth.
TEST_F(Repeats, TheRefusalNamesEachPageOnceAndCountsThoseBeyondTen) {
  // With the eleven pages added below there are 13. Page 1 holds the box and the other twelve
  // repeat the word. Ten are listed, pages 2 to 11, which leaves "and 2 more pages" for 12 and 13.
  // Page 2 has the word three times but takes one line.
  std::vector<std::string> lines = {"Witness Hartwell", "Hartwell met Hartwell and Hartwell"};
  for (int i = 0; i < 11; ++i) lines.push_back("Hartwell again");
  std::string path = source("many.pdf", lines);
  Job job = testing::job_for({path}, out);
  job.docs[0].redactions = {box(path, 0, "Hartwell")};
  auto refused = testing::produce_here(job);
  ASSERT_FALSE(refused);
  const std::string& message = refused.error().message;
  EXPECT_TRUE(
      message.starts_with("Hartwell is redacted on page 1 of many.pdf but not on page 2 (3 times)\n"
                          "Hartwell is redacted on page 1 of many.pdf but not on page 3\n"))
      << message;
  // Page 11 is the tenth page listed. The text right after it proves that the list ends there.
  EXPECT_NE(message.find("but not on page 11\nand 2 more pages\nRedact them too"),
            std::string::npos)
      << message;
}

// A scan is read as production reads it: the boxed number in its picture
// is a repeat too, unless the job reads no scans.
TEST_F(Repeats, AScanThatShowsTheBoxedStringIsARepeat) {
  auto text = (folder / "text.pdf").string();
  testing::write_file(text, testing::build_pdf({testing::known_text_page()}));
  auto scanned = (folder / "scanned.pdf").string();
  // The scan is made from the same page, so it shows the number that is boxed in text.pdf, while
  // the scan itself gets no box.
  testing::write_file(scanned, testing::scanned_copy(text, 300));
  Job job = testing::job_for({text, scanned}, out);
  job.docs[0].redactions = {box(text, 0, "123-45-6789")};

  auto refused = testing::produce_here(job);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with(
      "123-45-6789 is redacted on page 1 of text.pdf but not on page 1 of scanned.pdf\n"))
      << refused.error().message;

  // Nothing else in the job changes, so this setting alone decides whether the repeat is seen.
  job.ocr = false;
  auto unread = testing::produce_here(job);
  EXPECT_TRUE(unread) << unread.error();
}

TEST_F(Repeats, TheFindRepeatsCommandListsThePlacesForThePage) {
  std::string twice = source("twice.pdf", {"SSN 123-45-6789", "Again 123-45-6789 here"});
  Json job = testing::job_json({twice}, out);
  pdf::Rect rect = word_rect(twice, 0, "123-45-6789");
  job["docs"][0]["redactions"] =
      Json::array({{{"page", 0}, {"rects", Json::array({pdf::to_json(rect)})}, {"label", "PII"}}});
  commands::Dispatcher dispatcher{commands::command_table(), 1};
  auto answer = testing::call(dispatcher, "find_repeats", Json{{"job", job}});
  ASSERT_TRUE(answer) << answer.error();
  Json list = testing::json_of(*answer);
  // The boxed word itself is not listed, only the place where it can still be read.
  ASSERT_EQ(list.size(), 1u) << to_compact(list);
  EXPECT_EQ(list[0]["text"], "123-45-6789");
  EXPECT_EQ(list[0]["doc"], 0);
  // `doc` and `page` say where the string is boxed, `at_doc` and `at_page` where it is still
  // readable.
  EXPECT_EQ(list[0]["page"], 0);
  EXPECT_EQ(list[0]["at_doc"], 0);
  EXPECT_EQ(list[0]["at_page"], 1);
  EXPECT_EQ(list[0]["rects"].size(), 1u);

  // A job without boxes has none; a bad job is refused as produce refuses it.
  job["docs"][0]["redactions"] = Json::array();
  auto none = testing::call(dispatcher, "find_repeats", Json{{"job", job}});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(testing::json_of(*none), Json::array());
  // The job has no boxes left, so there is nothing to search for. The refusal comes from checking
  // the job's settings, and its message names this command, not `produce`.
  job["bates"]["prefix"] = "DOC\x14";
  auto bad = testing::call(dispatcher, "find_repeats", Json{{"job", job}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            "invalid args `job` for command `find_repeats`: bates `prefix`: contains a control "
            "character (U+0014)");
}

}  // namespace
}  // namespace qm::produce
