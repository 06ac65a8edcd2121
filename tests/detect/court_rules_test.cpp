/*
 * Checks which part of a found value stays readable under the court rules, first on plain strings
 * and then on pages written as PDFs and scanned. The string tests call kept_part and initials
 * directly. The page tests write a PDF, scan it with court_rules set, reopen it and compare the
 * hit's boxes with the boxes of the page's own characters. Spans from kept_part count from the
 * start of the value, so the page tests add the value's position in the page text before they look
 * up characters.
 */
#include "detect/court_rules.h"

#include <gtest/gtest.h>

#include "detect/scan.h"
#include "detect/span_finders.h"
#include "fixtures/pdf_writer.h"
#include "pdf/document.h"
#include "pdf/page_text.h"

namespace qm::detect {
namespace {

// Copies the characters of each hidden span into strings of their own, in span order, so a whole
// list can be compared with a case's expected list.
std::vector<std::string> hidden_texts(std::string_view text, const KeptPart& part) {
  std::vector<std::string> out;
  for (const Span& span : part.hidden) out.emplace_back(span_text(text, span));
  return out;
}

TEST(CourtRules, KeepsWhatTheRulesAllowOfEachKindAndForm) {
  struct Case {
    // The kind selects the rule and is taken as given: the card 4111-1111-1111-1234 has a Luhn sum
    // of 38, which a card check refuses, yet kept_part still splits it.
    std::string kind;
    std::string text;
    std::string kept;  // empty: boxed whole
    // Bullets replace letters and digits one for one while separators stay, although the hidden
    // spans do include those separators. For 123-45-6789 the span is "123-45-" and the shown form
    // is "•••-••-6789".
    std::string shown;
    // Holds one entry when the kept part is at an end of the value and two when it lies in the
    // middle, as with a city between street and postcode. The kept text may be shorter than the
    // gap: the IBAN ending "0130 00" keeps "3000", without the space that the shown form still
    // has.
    std::vector<std::string> hidden;
  };
  const Case cases[] = {
      {"ssn", "123-45-6789", "6789", "•••-••-6789", {"123-45-"}},
      {"ssn", "123 45 6789", "6789", "••• •• 6789", {"123 45 "}},
      {"ssn", "123456789", "6789", "•••••6789", {"12345"}},
      {"ein", "12-3456789", "6789", "••-•••6789", {"12-345"}},
      {"account",
       "DE89 3704 0044 0532 0130 00",
       "3000",
       "•••• •••• •••• •••• ••30 00",
       {"DE89 3704 0044 0532 01"}},
      {"account", "000123456789", "6789", "••••••••6789", {"00012345"}},
      {"card", "4111-1111-1111-1234", "1234", "••••-••••-••••-1234", {"4111-1111-1111-"}},
      {"card", "4111 1111 1111 1111", "1111", "•••• •••• •••• 1111", {"4111 1111 1111 "}},
      {"dob", "04/12/1980", "1980", "••/••/1980", {"04/12/"}},
      {"dob", "1980-04-12", "1980", "1980-••-••", {"-04-12"}},
      {"dob", "March 5, 1980", "1980", "••••• •, 1980", {"March 5, "}},
      {"dob", "5th of March 1980", "1980", "••• •• ••••• 1980", {"5th of March "}},
      {"dob",
       "Tuesday, March 5, 1980 at 10:30",
       "1980",
       "•••••••, ••••• •, 1980 •• ••:••",
       {"Tuesday, March 5, ", " at 10:30"}},
      {"dob", "04/12/80", "80", "••/••/80", {"04/12/"}},
      {"address",
       "123 Main Street, Springfield, IL 62704",
       "Springfield, IL",
       "••• •••• ••••••, Springfield, IL •••••",
       {"123 Main Street, ", " 62704"}},
      {"address",
       "9 Elm Ave, Apt 4\nNew York, NY 10118-1234",
       "New York, NY",
       "• ••• •••, ••• •\nNew York, NY •••••-••••",
       {"9 Elm Ave, Apt 4\n", " 10118-1234"}},
      {"address",
       "PO Box 44, Dayton, Ohio 45402",
       "Dayton, Ohio",
       "•• ••• ••, Dayton, Ohio •••••",
       {"PO Box 44, ", " 45402"}},
      {"address",
       "10 Downing Street, London SW1A 2AA",
       "London",
       "•• ••••••• ••••••, London •••• •••",
       {"10 Downing Street, ", " SW1A 2AA"}},
      // Where a street without a comma ends cannot be told: all of it goes.
      {"address", "123 Main Street Springfield IL 62704", "", "", {}},
      {"address", "123 Main Street", "", "", {}},
      {"dob", "March 5", "", "", {}},
      {"account", "1234", "", "", {}},
      {"email", "jane@example.com", "", "", {}},
      {"phone", "(555) 123-4567", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.text);
    auto part = kept_part(c.kind, c.text);
    // An empty expectation means kept_part must return nothing, so the loop moves on before the
    // lines that read through the optional. The values concerned have no part to keep apart:
    // "March 5" has no year, and the account "1234" is no longer than the four characters that
    // would stay.
    if (c.kept.empty()) {
      EXPECT_FALSE(part.has_value());
      continue;
    }
    // Has to stop the test on failure, since the next lines dereference the optional.
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->kept, c.kept);
    EXPECT_EQ(part->shown, c.shown);
    EXPECT_EQ(hidden_texts(c.text, *part), c.hidden);
  }
}

TEST(CourtRules, InitialsLeaveTitlesOut) {
  struct Case {
    std::string name;
    std::string initials;
  };
  // Initials follow the order in which the name is written, so "DOE, JANE" gives D.J. They are
  // upper-cased, as "zola" shows, and taken by character and not by byte: É is two bytes in UTF-8
  // and must come out whole. A title adds no letter, and an empty name gives an empty string.
  const Case cases[] = {
      {"John Doe", "J.D."},  {"Mr. John Q. Public", "J.Q.P."}, {"Émile zola", "É.Z."},
      {"DOE, JANE", "D.J."}, {"(Anna  Marsh)", "M."},          {"", ""},
      {"Dr. Ruth", "R."},
  };
  for (const Case& c : cases) EXPECT_EQ(initials(c.name), c.initials) << c.name;
}

// The characters of the page's text starting in [start, end) that have boxes.
std::vector<pdf::Rect> char_boxes(const pdf::PageText& text, std::size_t start, std::size_t end) {
  std::vector<pdf::Rect> boxes;
  // Characters without a box are skipped because they have no place on the page to compare, so the
  // result can be shorter than the range, or empty.
  for (const pdf::TextChar& c : pdf::chars_in(text, start, end)) {
    if (c.has_box) boxes.push_back(c.box);
  }
  return boxes;
}

// As a redaction hides a character: its box's centre lies under a box.
bool under_one(const pdf::Rect& c, const std::vector<pdf::Rect>& rects) {
  float x = c.x + c.w / 2;
  float y = c.y + c.h / 2;
  for (const pdf::Rect& r : rects) {
    // The edges count as inside, so a centre that falls exactly on a border is covered.
    if (x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) return true;
  }
  return false;
}

// One page to write, with what its scan should give. write_page reads just the name, lines and
// rotation; the kind, kept text and box count matter to the test that loops over a table of these,
// and elsewhere they are filler.
struct PageCase {
  std::string name;
  std::vector<std::string> lines;
  int rotate = 0;
  std::string kind;
  std::string kept;
  std::size_t rects;  // partial boxes
};

// Writes the case as a one-page PDF named after it and returns the path, which the caller scans
// and may open again.
std::string write_page(const PageCase& c) {
  testing::PageSpec page;
  page.rotate = c.rotate;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    // Lines stand 20 points apart going down, so the second has its baseline at y = 700.
    testing::TextRun run{.x = 72, .y = 720.0f - 20.0f * i, .size = 12, .text = c.lines[i]};
    // On a page turned by 90 degrees the lines step along x instead of y: the second starts at x =
    // 120, y = 100. Other rotations would keep the unturned layout.
    if (c.rotate == 90) {
      // Upright as displayed: the run turns against the page.
      run = {.x = 100.0f + 20.0f * i, .y = 100, .size = 12, .text = c.lines[i], .turn = 1};
    }
    page.text.push_back(run);
  }
  auto path = testing::fresh_folder("court_rules") / (c.name + ".pdf");
  testing::write_file(path, testing::build_pdf({page}));
  return path.string();
}

// Every box of a partial hit covers only hidden characters: the kept
// text's characters meet none of them, every other character of the value
// lies under one.
TEST(CourtRules, PartialBoxesCoverTheHiddenCharactersAndNoKeptOne) {
  // The last number counts boxes on the page, not hidden spans. The split address needs two, one
  // for the street line and one for the postcode after the kept city. The split date needs one,
  // because its hidden part is all on the first line and the year begins the next.
  const PageCase cases[] = {
      {"dashed_ssn", {"SSN: 123-45-6789"}, 0, "ssn", "6789", 1},
      {"spaced_ssn", {"SSN 123 45 6789 on file"}, 0, "ssn", "6789", 1},
      {"bare_ssn", {"SSN: 123456789"}, 0, "ssn", "6789", 1},
      {"iban", {"IBAN DE89 3704 0044 0532 0130 00"}, 0, "account", "3000", 1},
      {"card", {"Card 4111-1111-1111-1111 exp 09/29"}, 0, "card", "1111", 1},
      {"numeric_dob", {"DOB: 04/12/1980"}, 0, "dob", "1980", 1},
      {"iso_dob", {"Date of birth: 1980-04-12"}, 0, "dob", "1980", 1},
      {"named_dob", {"Born on March 5, 1980 in Ohio"}, 0, "dob", "1980", 1},
      {"split_dob", {"Date of birth: March 5,", "1980, in Ohio"}, 0, "dob", "1980", 1},
      {"split_address",
       {"Home: 123 Main Street,", "Springfield, IL 62704"},
       0,
       "address",
       "Springfield, IL",
       2},
      {"rotated_ssn", {"SSN: 123-45-6789"}, 90, "ssn", "6789", 1},
      // Read as a scan misprints it: the letter among the hidden digits.
      {"misread_ssn", {"SSN: 256-O8-8733"}, 0, "ssn", "8733", 1},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write_page(c);
    ScanRequest request;
    request.path = path;
    request.kinds = {c.kind};
    request.court_rules = true;
    auto hits = scan(request);
    ASSERT_TRUE(hits) << hits.error();
    // One hit per page is a precondition for what follows, which reads the first hit and looks for
    // its text once.
    ASSERT_EQ(hits->size(), 1u);
    const Hit& hit = hits->front();
    EXPECT_EQ(hit.kept, c.kept);
    EXPECT_EQ(hit.rects.size(), c.rects);
    // With the rules on, a hit that keeps a part also carries the boxes of its whole value beside
    // the partial ones.
    EXPECT_FALSE(hit.whole_rects.empty());

    auto document = pdf::Document::open(path);
    ASSERT_TRUE(document) << document.error();
    auto page = document->load_page(0);
    ASSERT_TRUE(page) << page.error();
    auto text = pdf::page_text(*page);
    ASSERT_TRUE(text) << text.error();
    // Finds where the value starts in the page text. The hit's text must therefore match the
    // page's characters exactly, line break included when the value runs over two lines.
    std::size_t value = text->text.find(hit.text);
    ASSERT_NE(value, std::string::npos);
    auto part = kept_part(hit.kind, hit.text);
    ASSERT_TRUE(part);
    // The kept range is what lies between the hidden spans. For 123-45-6789 the one span is [0,
    // 7), so the kept range is [7, 11), running to the end of the value. With a second span, as in
    // an address, it stops where that one starts.
    std::size_t kept_start = part->hidden.front().end;
    std::size_t kept_end = part->hidden.size() > 1 ? part->hidden[1].start : hit.text.size();
    // For 1980-04-12 the hidden span is [4, 10), so the lines above would give the empty range
    // [10, 10). The kept part comes before the span here, which makes it [0, 4).
    if (part->hidden.front().start > 0) {  // a year first: "1980-04-12"
      kept_start = 0;
      kept_end = part->hidden.front().start;
    }
    auto kept = char_boxes(*text, value + kept_start, value + kept_end);
    // Without this, an empty list would let the overlap loop pass having compared nothing.
    ASSERT_FALSE(kept.empty());
    for (const pdf::Rect& box : hit.rects) {
      // Kept characters are held to a stricter test than hidden ones: a box may not even touch
      // their area, while a hidden character needs just its centre covered.
      for (const pdf::Rect& c : kept) EXPECT_FALSE(pdf::overlap(box, c));
    }
    for (const Span& hidden : part->hidden) {
      for (const pdf::Rect& c : char_boxes(*text, value + hidden.start, value + hidden.end)) {
        EXPECT_TRUE(under_one(c, hit.rects));
      }
    }
  }
}

// Both finds of a birth date leave its year readable, or the date's box
// would hide what the birth date's keeps; other dates go whole.
TEST(CourtRules, ADateThatIsADateOfBirthKeepsItsYearToo) {
  // The first line is found twice, once as a birth date and once as a plain date; the second line
  // is a date with no birth label.
  PageCase c{"birth_and_date", {"Date of birth: 04/12/1980", "Signed 06/30/2021"}, 0, "dob", "", 1};
  ScanRequest request;
  request.path = write_page(c);
  request.kinds = {"dob", "date"};
  request.court_rules = true;
  auto hits = scan(request);
  ASSERT_TRUE(hits) << hits.error();
  std::vector<std::string> found;
  // Joins kind, text and kept part so that one comparison checks content and order together. A
  // trailing colon with nothing after it marks a hit that is boxed whole.
  for (const Hit& hit : *hits) found.push_back(hit.kind + ":" + hit.text + ":" + hit.kept);
  EXPECT_EQ(found, (std::vector<std::string>{"dob:04/12/1980:1980", "date:04/12/1980:1980",
                                             "date:06/30/2021:"}));
  EXPECT_EQ((*hits)[0].rects.size(), 1u);
  // Equal widths show that the plain date's box stops short of the year just as the birth date's
  // does; a box over the full date would be wider.
  EXPECT_EQ((*hits)[1].rects.front().w, (*hits)[0].rects.front().w);
}

TEST(CourtRules, WithoutTheRulesHitsAreBoxedWholeAndNamesGetNoInitials) {
  PageCase c{"rules_off", {"SSN: 123-45-6789", "Signed by John Whitfield"}, 0, "ssn", "", 1};
  std::string path = write_page(c);
  // Scans the same page with the rules off and on, so any difference between the passes comes from
  // court_rules alone.
  for (bool rules : {false, true}) {
    ScanRequest request;
    request.path = path;
    request.kinds = {"ssn", "name"};
    request.court_rules = rules;
    auto hits = scan(request);
    ASSERT_TRUE(hits) << hits.error();
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ((*hits)[0].kept, rules ? "6789" : "");
    EXPECT_EQ((*hits)[1].kind, "name");
    EXPECT_EQ((*hits)[1].initials, rules ? "J.W." : "");
    if (!rules) {
      // With the rules off there is no partial box to set apart from a whole one, so the second
      // list stays empty.
      EXPECT_TRUE((*hits)[0].whole_rects.empty());
    }
  }
}

}  // namespace
}  // namespace qm::detect
