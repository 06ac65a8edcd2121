/*
 * Checks the "covered" kind, which reports text that is still in a PDF although a dark box hides
 * it from the eye. Small pages are built with a name, a harmless second line and boxes whose
 * place, colour and drawing order vary, then scanned and compared by the text found. Further tests
 * check the rectangle of a hit, the order of covered hits among other kinds, and two fixtures that
 * imitate documents with bad redactions.
 */
#include "detect/covered_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/bad_redactions.h"
#include "fixtures/pdf_writer.h"
#include "pdf/document.h"
#include "pdf/words.h"

namespace qm::detect {
namespace {

using testing::Drawn;
using testing::FilledBox;
using testing::PageSpec;
using testing::PdfBox;
using testing::Colour;

// Colour components run from 0 to 1.
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};

// "Maria Lopez" in Helvetica 14 from x = 72 on the baseline y = 700: 77
// points wide, its letters between about y = 697 and 710.
constexpr PdfBox kOverName{70, 694, 152, 714};
// The numbers are left, bottom, right and top. The right edge stops at 113, half a point before
// the next word begins, so the box hides the first word and leaves the second clear.
constexpr PdfBox kOverMaria{70, 694, 113, 714};  // "Maria " ends at 113.5

// Each name gets a folder of its own, so the table's cases can all use the same file name.
std::string write_page(const std::string& name, const PageSpec& page) {
  auto path = testing::fresh_folder("covered-" + name) / "page.pdf";
  testing::write_file(path, testing::build_pdf({page}));
  return path.string();
}

// Builds a page with the name at y = 700 and a second line at y = 650. The boxes used here reach
// down to 694 at the lowest, so the second line stays clear of them and would show up as an extra
// find if the scan reported uncovered text.
PageSpec name_page(std::vector<FilledBox> boxes, std::string name = "Maria Lopez",
                   Colour colour = kBlack) {
  PageSpec page;
  page.text = {{.x = 72, .y = 700, .size = 14, .text = std::move(name), .colour = colour},
               {.x = 72, .y = 650, .size = 14, .text = "Public text stays"}};
  page.boxes = std::move(boxes);
  return page;
}

// Returns the texts of the covered hits in scan order and checks the kind and the fixed confidence
// of each on the way.
std::vector<std::string> covered_texts(const std::string& path) {
  auto hits = scan(path, {"covered"}, {});
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
  // and the check below returns early before the result is read.
  EXPECT_TRUE(hits) << hits.error();
  std::vector<std::string> texts;
  if (!hits) return texts;
  for (const Hit& hit : *hits) {
    EXPECT_EQ(hit.kind, "covered");
    EXPECT_FLOAT_EQ(hit.confidence, 0.95f);
    texts.push_back(hit.text);
  }
  return texts;
}

TEST(CoveredText, FoundOnlyUnderADarkOpaqueBoxDrawnAfterItOrUnderItWhenDark) {
  struct Case {
    const char* what;
    PageSpec page;
    // Empty when the box hides nothing readable: it is too light or too thin, is painted over, or
    // has just filler, a printed label or an exemption code beneath it. White text drawn over a
    // black box also gives nothing, since it can be read.
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"black box drawn after the name", name_page({{kOverName}}), {"Maria Lopez"}},
      {"a dark blue box hides as well", name_page({{kOverName, {0, 0, 0.4f}}}), {"Maria Lopez"}},
      {"a box over one word finds that word", name_page({{kOverMaria}}), {"Maria"}},
      {"white text drawn over a black box",
       name_page({{kOverName, kBlack, Drawn::BeforeText}}, "Maria Lopez", kWhite),
       {}},
      {"black text highlighted black: the box drawn before it",
       name_page({{kOverName, kBlack, Drawn::BeforeText}}),
       {"Maria Lopez"}},
      {"dark blue text on a black highlight",
       name_page({{kOverName, kBlack, Drawn::BeforeText}}, "Maria Lopez", {0, 0, 0.3f}),
       {"Maria Lopez"}},
      {"black text on a grey highlight",
       name_page({{kOverName, {0.5f, 0.5f, 0.5f}, Drawn::BeforeText}}),
       {}},
      {"black text on a yellow highlight",
       name_page({{kOverName, {1, 1, 0}, Drawn::BeforeText}}),
       {}},
      {"grey box", name_page({{kOverName, {0.5f, 0.5f, 0.5f}}}), {}},
      {"a filled figure that is not dark", name_page({{kOverName, {1, 0.9f, 0}}}), {}},
      {"a rule 3 points high through the letters", name_page({{{70, 701, 152, 704}}}), {}},
      {"a black box painted over in white", name_page({{kOverName}, {kOverName, kWhite}}), {}},
      {"filler in the box", name_page({{kOverName}}, "XXXXXXXXX"), {}},
      {"the word the tool printed", name_page({{kOverName}}, "REDACTED"), {}},
      {"an exemption code", name_page({{kOverName}}, "(b)(6)"), {}},
  };
  for (const Case& c : cases) {
    // The description serves as folder name too, so each one must differ from the rest.
    EXPECT_EQ(covered_texts(write_page(c.what, c.page)), c.found) << c.what;
  }
}

TEST(CoveredText, AHitCoversTheCharactersOnTheirLine) {
  auto path = write_page("rects", name_page({{kOverName}}));
  auto hits = scan(path, {"covered"}, {});
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 1u);
  const Hit& hit = hits->front();
  // Pages count from 0.
  EXPECT_EQ(hit.page, 0);
  ASSERT_EQ(hit.rects.size(), 1u);

  auto document = pdf::Document::open(path);
  ASSERT_TRUE(document);
  auto page = document->load_page(0);
  ASSERT_TRUE(page);
  auto text = pdf::page_text(*page);
  ASSERT_TRUE(text);
  // The name is the first text on the page, so its two words are words 0 and 1. Their union is the
  // rectangle expected of the hit, which means the hit follows the letters and not the larger
  // black box.
  pdf::Rect name = pdf::unite(pdf::split_words(*text)[0].rect, pdf::split_words(*text)[1].rect);
  EXPECT_NEAR(hit.rects[0].x, name.x, 1e-4);
  EXPECT_NEAR(hit.rects[0].y, name.y, 1e-4);
  EXPECT_NEAR(hit.rects[0].w, name.w, 1e-4);
  EXPECT_NEAR(hit.rects[0].h, name.h, 1e-4);
}

// Covered text is one more kind: after the detectors, before the terms,
// and only when asked for.
TEST(CoveredText, TakesItsPlaceAmongTheKinds) {
  PageSpec page = name_page({{kOverName}});
  // This line is the lowest on the page, yet its hit is expected first, which shows that hits are
  // ordered by kind and not by position.
  page.text.push_back({.x = 72, .y = 600, .size = 14, .text = "SSN 123-45-6789"});
  auto path = write_page("order", page);

  // The kinds are asked for in another order than they come back in. The term is given in lower
  // case and reported as the page spells it.
  auto hits = scan(path, {"covered", "ssn"}, {"public"});
  ASSERT_TRUE(hits) << hits.error();
  std::vector<std::string> kinds;
  for (const Hit& hit : *hits) kinds.push_back(hit.kind + ":" + hit.text);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"ssn:123-45-6789", "covered:Maria Lopez", "term:Public"}));

  auto without = scan(path, {"ssn"}, {});
  ASSERT_TRUE(without);
  EXPECT_EQ(without->size(), 1u);
}

// Built the way a word processor and a flattened comment build them.
TEST(CoveredText, SeesThroughTheWaysRealBadRedactionsAreMade) {
  for (const auto& [what, bad] :
       {std::pair{"word processor letter", testing::word_processor_letter()},
        std::pair{"flattened comment filing", testing::flattened_comment_filing()}}) {
    auto path = testing::fresh_folder(std::string("bad-") + what) / "bad.pdf";
    testing::write_file(path, bad.pdf);
    // Comparing with a list of one also fails if the scan reports ordinary text of the document as
    // covered.
    EXPECT_EQ(covered_texts(path.string()), std::vector<std::string>{bad.covered}) << what;
  }
}

}  // namespace
}  // namespace qm::detect
