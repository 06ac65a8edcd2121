/*
 * Builds small PDFs in memory, runs the page's text and its ink analysis on them, and compares
 * which characters come out as hidden. split_page does this work for the tests here: it opens the
 * bytes, loads page 0, extracts the text, passes both to page_ink and sorts the characters by the
 * resulting flags. The tests then check the two strings, and whether the page had to be drawn,
 * which objects can be removed and where the ink lies.
 */
#include "pdf/hidden_text.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/hidden_text_pdfs.h"
#include "fixtures/pdf_writer.h"
#include "pdf/document.h"

namespace qm::pdf {
namespace {

using testing::HiddenConstruction;

// The text of the characters the analysis marks hidden, and of the rest,
// white space left out.
struct Split {
  std::string hidden;
  std::string shown;
  PageInk ink;
};

// Reads page 0 only. Flags in ink->hidden are matched to characters by index, so they have to run
// parallel to text->chars.
Split split_page(const std::string& bytes) {
  auto document = Document::open_bytes(bytes);
  EXPECT_TRUE(document) << document.error();
  auto page = document->load_page(0);
  EXPECT_TRUE(page) << page.error();
  auto text = page_text(*page);
  EXPECT_TRUE(text) << text.error();
  auto ink = page_ink(page->handle(), *text);
  EXPECT_TRUE(ink) << ink.error();
  Split out{"", "", *ink};
  for (std::size_t i = 0; i < text->chars.size(); ++i) {
    // Characters without a box go into neither string, which is why expected lines are compared
    // with their spaces removed.
    if (!text->chars[i].has_box) continue;
    // Offsets count bytes, so a character runs up to the offset of the next one, and the last runs
    // to the end of the text. This keeps a character of several bytes whole.
    std::size_t end = i + 1 < text->chars.size() ? text->chars[i + 1].offset : text->text.size();
    std::string c = text->text.substr(text->chars[i].offset, end - text->chars[i].offset);
    (ink->hidden[i] ? out.hidden : out.shown) += c;
  }
  return out;
}

// Removes the plain space only; a tab or line break in an expected line would stay and make the
// comparison fail.
std::string without_spaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

struct Case {
  HiddenConstruction construction;
  const char* name;
  bool drawn;  // whether finding it takes drawing the page
};

class HiddenTextConstructions : public ::testing::TestWithParam<Case> {};

TEST_P(HiddenTextConstructions, OnlyTheHiddenLineIsHidden) {
  Split split = split_page(testing::hidden_text_pdf(GetParam().construction).bytes);
  EXPECT_EQ(split.hidden, without_spaces(testing::kHiddenSsn));
  EXPECT_EQ(split.shown, without_spaces(testing::kShownLine));
  // Text outside the crop box is the one case here that must be settled without drawing the page.
  EXPECT_EQ(split.ink.drawn, GetParam().drawn);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EachConstruction, HiddenTextConstructions,
    ::testing::Values(Case{HiddenConstruction::OffLayer, "OffLayer", true},
                      Case{HiddenConstruction::ClippedAway, "ClippedAway", true},
                      Case{HiddenConstruction::OutsideCrop, "OutsideCrop", false},
                      Case{HiddenConstruction::Type3Offset, "Type3Offset", true},
                      Case{HiddenConstruction::PaintedOver, "PaintedOver", true},
                      Case{HiddenConstruction::OffLayerOnAnnotatedPage, "OffLayerOnAnnotatedPage",
                           true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HiddenText, WholeHiddenObjectsCanBeTakenOutButAType3WordThatDrawsElsewhereCannot) {
  for (auto construction : {HiddenConstruction::OffLayer, HiddenConstruction::ClippedAway,
                            HiddenConstruction::OutsideCrop, HiddenConstruction::PaintedOver}) {
    Split split = split_page(testing::hidden_text_pdf(construction).bytes);
    EXPECT_EQ(split.ink.unseen.size(), 1u) << static_cast<int>(construction);
    EXPECT_FALSE(split.ink.entangled) << static_cast<int>(construction);
  }
  // The Type 3 line counts as hidden, yet no object is offered for removal: the result is
  // entangled instead of listing it in unseen.
  Split type3 = split_page(testing::hidden_text_pdf(HiddenConstruction::Type3Offset).bytes);
  EXPECT_TRUE(type3.ink.unseen.empty());
  EXPECT_TRUE(type3.ink.entangled);
}

TEST(HiddenText, AType3WordsInkIsWhereItsGlyphsAreDrawn) {
  auto fixture = testing::hidden_text_pdf(HiddenConstruction::Type3Offset);
  Split split = split_page(fixture.bytes);
  // Guards against a loop that finds no ink at all and so would pass without checking anything.
  bool any = false;
  for (const auto& ink : split.ink.ink) {
    if (!ink) continue;
    any = true;
    // The ink reaches down to where the glyphs are drawn, 280 points below.
    EXPECT_GE(ink->y + ink->h, fixture.ink.y + fixture.ink.h * 0.5f);
  }
  EXPECT_TRUE(any);
}

TEST(HiddenText, APlainPageIsNotDrawnAndHidesNothing) {
  testing::PageSpec page;
  page.text = {{72, 720, 12, "Plain text, nothing hidden"}, {72, 700, 12, "A second line"}};
  page.full_page_image = true;
  // The grey box is painted after the text but lies at y 100 to 120, far below the lines at 700
  // and 720. A later paint that touches no text must not cause a drawing.
  page.boxes = {{{400, 100, 420, 120}, {0.5f, 0.5f, 0.5f}, testing::Drawn::AfterText}};
  Split split = split_page(testing::build_pdf({page}));
  EXPECT_TRUE(split.hidden.empty());
  EXPECT_FALSE(split.ink.drawn);
}

TEST(HiddenText, InvisibleTextOverAPictureShowsButOverBlankPaperIsHidden) {
  // An OCR layer over a picture reads as what the picture shows, one over
  // blank paper shows nothing but where a grey tab lies under it.
  testing::PageSpec scan;
  scan.full_page_image = true;
  scan.text = {{72, 720, 12, "Scanned words", {}, true}};
  // The tab spans x 60 to 76 and the text starts at x 72, so it reaches under the first letter,
  // "S", alone.
  scan.boxes = {{{60, 716, 76, 730}, {0.5f, 0.5f, 0.5f}, testing::Drawn::BeforeText}};
  Split over_picture = split_page(testing::build_pdf({scan}));
  EXPECT_TRUE(over_picture.ink.drawn);
  EXPECT_TRUE(over_picture.hidden.empty());

  // On blank paper only the letter under the tab has ink under it.
  scan.full_page_image = false;
  // The same page without its picture: "S" counts as shown thanks to the tab, and the rest,
  // "cannedwords", is hidden.
  Split over_paper = split_page(testing::build_pdf({scan}));
  EXPECT_EQ(over_paper.hidden, "cannedwords");
}

}  // namespace
}  // namespace qm::pdf
