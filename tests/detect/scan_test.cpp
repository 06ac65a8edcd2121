/*
 * Runs the scan command on small PDFs built on the spot and checks which hits come back, in what
 * order, and with which text, rectangles and confidence. A test writes its lines with page_with,
 * sends path, kinds and terms through scan_command and reads the JSON answer, which summary can
 * shorten to strings. Expected rectangles come from pdf::page_words on the same file, so no
 * coordinates are written down. The two Dialect tests leave the command out and call Regex and
 * ssn_check directly.
 */
#include "detect/scan.h"

#include "detect/checks.h"
#include "detect/search_terms.h"

#include <gtest/gtest.h>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "fixtures/pdf_writer.h"
#include "pdf/page_commands.h"

namespace qm::detect {
namespace {

const std::vector<std::string> kAllKinds = {"ssn", "email", "phone", "card",   "account",
                                            "ein", "dob",   "date",  "address"};

// Writes the lines on one US-letter page, 30 points apart.
std::string page_with(const std::vector<std::string>& lines, const std::string& name) {
  testing::PageSpec page;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // PDF y grows upwards, so later lines get smaller values: 720, 690, 660. There is no second
    // page to flow to; a 25th line would sit at y = 0.
    page.text.push_back({.x = 72, .y = 720.0f - 30.0f * i, .size = 12, .text = lines[i]});
  }
  auto path = testing::fresh_folder("scan") / (name + ".pdf");
  testing::write_file(path, testing::build_pdf({page}));
  return path.string();
}

commands::Answer scan_command(const std::string& path, const std::vector<std::string>& kinds,
                              const std::vector<std::string>& terms) {
  // Built on the first call and kept for the rest of the process, so the scanning tests share one
  // dispatcher and must not depend on it being fresh.
  static commands::Dispatcher dispatcher(commands::command_table(), 2);
  Json args = Json::object();
  args["path"] = path;
  args["kinds"] = kinds;
  args["terms"] = terms;
  return testing::call(dispatcher, "scan", args);
}

// "kind:text/rectangles" for each hit, in order.
std::vector<std::string> summary(const Json& hits) {
  // Keeps the order of the hits, so comparing two summaries checks order and number as well as
  // content. A match over two lines reads "term:alpha\r\nbeta/2".
  std::vector<std::string> out;
  for (const Json& hit : hits) {
    out.push_back(hit["kind"].get<std::string>() + ":" + hit["text"].get<std::string>() + "/" +
                  std::to_string(hit["rects"].size()));
  }
  return out;
}

// Kinds select detectors but do not order or multiply them: "date", "dob" still answers dob first,
// a repeated "ssn" gives each number once, and the unknown "nonsense" and "term" are ignored
// without an error.
TEST(Scan, FindsWhatEachDetectorAndTermLooksFor) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> kinds;
    std::vector<std::string> terms;
    // The complete expected summary; an empty list means that the scan must succeed and find
    // nothing.
    std::vector<std::string> hits;
  };
  // Near misses stand beside the matches. 4111 1111 1111 1111 has a Luhn sum of 30, a multiple of
  // ten; ending in 2 it gives 31 and is refused. A term is plain text, matched in either case and
  // inside words, so "a.b" does not find "axb". Only a lower-case "re:" makes it an expression,
  // and blank terms find nothing.
  const Case cases[] = {
      {{"SSN: 123-45-6789"}, {"ssn"}, {}, {"ssn:123-45-6789/1"}},
      {{"666-12-3456 000-12-3456 912-34-5678", "123-00-4567 123-45-0000 123456789"},
       {"ssn"},
       {},
       {}},
      {{"Card 4111 1111 1111 1111"}, {"card"}, {}, {"card:4111 1111 1111 1111/1"}},
      {{"Card 4111 1111 1111 1112"}, {"card"}, {}, {}},
      {{"Account No: 12345678"}, {"account"}, {}, {"account:12345678/1"}},
      {{"Routing # 021000021 and account number 000123456789"},
       {"account"},
       {},
       {"account:021000021/1", "account:000123456789/1"}},
      {{"IBAN: GB82 WEST 1234 5698 7654 32"},
       {"account"},
       {},
       {"account:GB82 WEST 1234 5698 7654 32/1"}},
      {{"Date of birth: 04/12/1987"},
       {"date", "dob"},
       {},
       {"dob:04/12/1987/1", "date:04/12/1987/1"}},
      {{"DOB March 5, 1990"}, {"dob"}, {}, {"dob:March 5, 1990/1"}},
      {{"Mail ann.lee@Example.ORG or call (555) 201-4477, EIN 12-3456789"},
       {"email", "phone", "ein"},
       {},
       {"email:ann.lee@Example.ORG/1", "phone:(555) 201-4477/1", "ein:12-3456789/1"}},
      {{"ACME, acme and Acmeville"}, {}, {"Acme"}, {"term:ACME/1", "term:acme/1", "term:Acme/1"}},
      {{"ACME, acme and Acmeville"}, {}, {"re:\\bacme\\b"}, {"term:ACME/1", "term:acme/1"}},
      {{"axb and a.b"}, {}, {"a.b"}, {"term:a.b/1"}},
      {{"Nothing to see"}, {"ssn"}, {"   ", "\t"}, {}},
      {{"RE:x and re:x"}, {}, {"RE:x"}, {"term:RE:x/1", "term:re:x/1"}},
      {{"SSN 123-45-6789"}, {"term"}, {}, {}},
      {{"SSN 123-45-6789"}, {}, {"ssn"}, {"term:SSN/1"}},
      {{"first alpha", "beta last"}, {}, {"re:alpha\\s+beta"}, {"term:alpha\r\nbeta/2"}},
      {{"Ship to 1428", "Elmwood Avenue today"},
       {"address"},
       {},
       {"address:1428\r\nElmwood Avenue/2"}},
      {{"RÉSUMÉ of Zoë"}, {}, {"résumé", "re:(?i)zoË"}, {"term:RÉSUMÉ/1", "term:Zoë/1"}},
      {{"see 123-45-6789 again 123-45-6789"},
       {"ssn", "ssn", "nonsense"},
       {},
       {"ssn:123-45-6789/1", "ssn:123-45-6789/1"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    // The running index gives each case a file name of its own: case0.pdf, case1.pdf and so on.
    auto answer =
        scan_command(page_with(c.lines, "case" + std::to_string(index++)), c.kinds, c.terms);
    // A scan that fails ends the whole table here, while a wrong summary below is reported and the
    // next case still runs.
    ASSERT_TRUE(answer) << c.lines[0] << ": " << answer.error();
    EXPECT_EQ(summary(testing::json_of(*answer)), c.hits) << c.lines[0];
  }
}

TEST(Scan, HitsCarryPageKindTextRectanglesAndConfidence) {
  auto path = page_with({"SSN: 123-45-6789"}, "ssn-record");
  auto answer = scan_command(path, {"ssn"}, {});
  ASSERT_TRUE(answer) << answer.error();
  Json hits = testing::json_of(*answer);
  ASSERT_EQ(hits.size(), 1u);
  // The number is a word of its own: its rectangle is the word's rectangle.
  auto words = pdf::page_words(path, 0);
  ASSERT_TRUE(words);
  // "SSN:" is word 0 and the number word 1, which the index below relies on.
  ASSERT_EQ(words->size(), 2u);
  Json expected = Json::object();
  expected["page"] = 0;
  expected["kind"] = "ssn";
  expected["text"] = "123-45-6789";
  expected["rects"] = Json::array({pdf::to_json((*words)[1].rect)});
  expected["conf"] = 0.95f;
  EXPECT_EQ(to_compact(hits[0]), to_compact(expected));
  // The closing brace in the pattern requires conf to be the last key, so no read_as follows it.
  // It also requires the float to be printed as 0.95 and not widened to 0.949999988.
  EXPECT_NE(to_compact(hits[0]).find(R"("conf":0.95})"), std::string::npos);
}

TEST(Scan, AMatchOverALineBreakHasOneRectanglePerLineInReadingOrder) {
  auto answer =
      scan_command(page_with({"first alpha", "beta last"}, "two-lines"), {}, {"re:alpha\\s+beta"});
  ASSERT_TRUE(answer) << answer.error();
  Json rects = testing::json_of(*answer)[0]["rects"];
  ASSERT_EQ(rects.size(), 2u);
  // Rectangles measure y from the top of the page, unlike the text positions in page_with: the
  // upper line has the smaller y. The 0.001 leaves room for float rounding where the two boxes
  // touch.
  EXPECT_LT(rects[0]["y"].get<float>() + rects[0]["h"].get<float>(),
            rects[1]["y"].get<float>() + 0.001f);
  // "alpha" stands behind "first ", while "beta" starts its line at the left margin, so the first
  // rectangle lies further right.
  EXPECT_GT(rects[0]["x"].get<float>(), rects[1]["x"].get<float>());
}

TEST(Scan, NumbersWithLettersForDigitsAreFoundAsReadWithLowerConfidence) {
  auto path = page_with({"SSN 256-O8-8733 and 123-45-6789", "Card 4111 1111 l111 1111",
                         "Hello lOl World, BOSS 12 SOS, Form I-9"},
                        "misread");
  // The additional kinds give "lOl", "BOSS 12 SOS" and "I-9" more detectors that could wrongly
  // take their letters for digits.
  auto answer = scan_command(path, {"ssn", "card", "phone", "account", "ein"}, {});
  ASSERT_TRUE(answer) << answer.error();
  Json hits = testing::json_of(*answer);
  std::vector<std::string> found;
  for (const Json& hit : hits) {
    // A hit without a read_as key shows "-" in its place, which tells a number found as written
    // from one found through a reading.
    found.push_back(hit["kind"].get<std::string>() + ":" + hit["text"].get<std::string>() + "=" +
                    hit.value("read_as", std::string("-")) + "@" + to_compact(hit["conf"]));
  }
  // In text order within the kind; the number written correctly keeps its
  // confidence and carries no reading; the plain words give nothing.
  EXPECT_EQ(found,
            (std::vector<std::string>{"ssn:256-O8-8733=256-08-8733@0.76", "ssn:123-45-6789=-@0.95",
                                      "card:4111 1111 l111 1111=4111 1111 1111 1111@0.72"}));
  // The box covers the characters as the page has them: the word itself.
  auto words = pdf::page_words(path, 0);
  ASSERT_TRUE(words);
  ASSERT_GE(words->size(), 2u);
  // Makes sure that word 1 is the misread number before its rectangle is compared, and that the
  // page text still has the letter O.
  ASSERT_EQ((*words)[1].text, "256-O8-8733");
  EXPECT_EQ(to_compact(hits[0]["rects"]),
            to_compact(Json::array({pdf::to_json((*words)[1].rect)})));
}

TEST(Scan, AMisreadNumberFailingItsCheckIsNoHit) {
  // Read as 666-12-3456 and 4111 1111 1111 1112: area and checksum refuse them.
  auto answer = scan_command(page_with({"SSN 666-l2-3456 card 4111 1111 l111 1112"}, "misread-bad"),
                             {"ssn", "card"}, {});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(testing::json_of(*answer).size(), 0u);
}

TEST(Scan, HitsComeByPageThenDetectorThenTerm) {
  testing::PageSpec first, second;
  // The date comes before the number in the text and in the request, yet ssn is expected first:
  // within a page the detectors' own order decides, and terms follow.
  first.text = {{.text = "date 01/02/2003 ssn 123-45-6789 term"}};
  second.text = {{.text = "term ssn 321-54-9876"}};
  auto path = testing::fresh_folder("scan-order") / "two-pages.pdf";
  testing::write_file(path, testing::build_pdf({first, second}));
  auto answer = scan_command(path.string(), {"date", "ssn"}, {"term"});
  ASSERT_TRUE(answer) << answer.error();
  std::vector<std::string> order;
  for (const Json& hit : testing::json_of(*answer)) {
    order.push_back(std::to_string(hit["page"].get<int>()) + hit["kind"].get<std::string>());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"0ssn", "0date", "0term", "1ssn", "1term"}));
}

TEST(Scan, ABadSearchPatternFailsBeforeTheDocumentIsOpened) {
  // The path does not exist: the pattern's message wins over the open failure.
  auto answer = scan_command("/no/such/file.pdf", {"ssn"}, {"ok", "  re:[abc  "});
  ASSERT_FALSE(answer);
  // The quoted pattern has lost the blanks around it, so the term is trimmed before it is compiled
  // and reported.
  EXPECT_TRUE(answer.error().message.starts_with(
      "Search pattern \"re:[abc\" is not valid: regex parse error:\n    [abc\n"))
      << answer.error();
  EXPECT_NE(answer.error().message.find("^\nerror: "), std::string::npos) << answer.error();
}

TEST(Scan, ExpressionsOutsideTheDialectAreRefused) {
  // In order: a back reference, a look-ahead, a look-behind and a named back reference.
  for (const char* term : {"re:(a)\\1", "re:foo(?=bar)", "re:(?<!x)y", "re:(?<n>a)\\k<n>"}) {
    auto answer = scan_command("/no/such/file.pdf", {}, {term});
    ASSERT_FALSE(answer) << term;
    EXPECT_TRUE(answer.error().message.starts_with("Search pattern \"" + std::string(term) +
                                                   "\" is not valid: "))
        << answer.error();
  }
  // Escaped or bracketed, the same characters are plain text.
  for (const char* term : {"re:\\(?=x", "re:[(?=]", "(?=literal)"}) {
    // Calls prepare_terms directly, because a scan of the missing file would fail even with good
    // terms. The last term has no "re:" and is never read as an expression.
    EXPECT_TRUE(prepare_terms({term})) << term;
  }
}

TEST(Scan, ARunawayExpressionIsAnErrorNotAHang) {
  auto path = page_with({"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}, "runaway");
  // A run of n letters a can be split among the nested repeats in 2^(n-1) ways, and the final b
  // makes each of them fail. The scan has to give up with an error, worded differently from that
  // for an invalid pattern.
  auto answer = scan_command(path, {}, {"re:(a+)+$"});
  ASSERT_FALSE(answer);
  EXPECT_TRUE(
      answer.error().message.starts_with("Search pattern \"re:(a+)+$\" could not be searched: "))
      << answer.error();
}

TEST(Scan, PagesWithoutTextAndUnreadableFilesBehave) {
  testing::PageSpec scanned;
  scanned.full_page_image = true;
  auto path = testing::fresh_folder("scan-image") / "image.pdf";
  testing::write_file(path, testing::build_pdf({scanned}));
  // A page holding just an image is a success with an empty array, not an error.
  auto empty = scan_command(path.string(), kAllKinds, {"x"});
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(testing::json_of(*empty), Json::array());

  auto missing = scan_command("/no/such/file.pdf", kAllKinds, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Could not open this PDF (No such file or directory (os error 2)).");
}

TEST(Dialect, UnicodeDigitsMatchButAreNotCountedAsSsnDigits) {
  auto ssn = Regex::compile(R"(\b\d{3}[- ]\d{2}[- ]\d{4}\b)", CaseMode::Sensitive);
  ASSERT_TRUE(ssn);
  MatchScratch scratch;
  const std::string arabic = "رقم ١٢٣-٤٥-٦٧٨٩";  // Arabic-Indic digits
  auto found = ssn->find(arabic, 0, scratch);
  // The outer result says whether the search could run, the inner one whether it found something;
  // both are needed before the match is read.
  ASSERT_TRUE(found && *found);
  // The start is a byte offset: three two-byte letters and a space put it at 7. The number ends
  // the text, so the rest of the string is the match.
  EXPECT_EQ(arabic.substr((*found)->whole.start), "١٢٣-٤٥-٦٧٨٩");
  // \d accepts these digits, so the check has to refuse them itself.
  EXPECT_FALSE(ssn_check("١٢٣-٤٥-٦٧٨٩"));
  EXPECT_TRUE(ssn_check("123-45-6789"));
}

TEST(Dialect, CaseInsensitiveMatchingFoldsNonAsciiLetters) {
  MatchScratch scratch;
  // The inline (?i) takes effect although the mode passed is Sensitive.
  auto folded = Regex::compile("(?i)straße", CaseMode::Sensitive);
  ASSERT_TRUE(folded);
  auto found = folded->find("STRAẞE", 0, scratch);
  EXPECT_TRUE(found && *found);
  auto exact = Regex::compile("[A-Z]+", CaseMode::Sensitive);
  ASSERT_TRUE(exact);
  auto none = exact->find("é", 0, scratch);
  // Finding nothing is a successful search with an empty inner result.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace
}  // namespace qm::detect
