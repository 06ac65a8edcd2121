/*
 * Feeds hand-made recognised pages to to_page_text and checks the string it builds, the one entry
 * in chars per code point, and the boxes given as fractions of the page. No recogniser runs here:
 * glyphs, pixel boxes and confidences are all written out in the tests. Two tests pass the result
 * on to pdf::split_words, because the words found there depend on the separators to_page_text put
 * in.
 */
#include "ocr/ocr_text.h"

#include <gtest/gtest.h>

#include "pdf/words.h"

namespace qm::ocr {
namespace {

RecognizedWord word(std::vector<Glyph> glyphs, PixelBox box, int confidence, bool starts_line) {
  return {std::move(glyphs), box, confidence, starts_line};
}

TEST(OcrText, JoinsWordsBySpacesAndLinesByLineBreaks) {
  RecognizedPage page{1000,
                      2000,
                      {word({{"A", 100, 120}, {"b", 121, 140}}, {100, 200, 140, 240}, 90, true),
                       word({{"c", 200, 220}}, {200, 200, 220, 240}, 90, false),
                       word({{"d", 100, 120}}, {100, 300, 120, 340}, 90, true)}};
  // Four glyphs become six characters: the added space and line break take entries in chars too,
  // which shifts the index of whatever follows them.
  pdf::PageText text = to_page_text(page);
  EXPECT_EQ(text.text, "Ab c\nd");
  ASSERT_EQ(text.chars.size(), 6u);
  EXPECT_FALSE(text.chars[2].has_box);  // the space
  EXPECT_FALSE(text.chars[4].has_box);  // the line break

  // Each character's box: its glyph across, its word's height down.
  const pdf::Rect& b = text.chars[1].box;
  // Pixels over the page's side: 121 / 1000 across and (140 - 121) / 1000 wide, then 200 / 2000
  // down and 40 / 2000 high.
  EXPECT_FLOAT_EQ(b.x, 0.121f);
  EXPECT_FLOAT_EQ(b.w, 0.019f);
  EXPECT_FLOAT_EQ(b.y, 0.1f);
  EXPECT_FLOAT_EQ(b.h, 0.02f);

  auto words = pdf::split_words(text);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].text, "Ab");
  // The word runs from the left of A at 100 to the right of b at 140, so its width of 40 / 1000
  // includes the gap between the glyphs.
  EXPECT_FLOAT_EQ(words[0].rect.x, 0.1f);
  EXPECT_FLOAT_EQ(words[0].rect.w, 0.04f);
}

TEST(OcrText, DropsWordsBelowTheConfidenceThresholdWithoutLosingTheLineBreak) {
  // A confidence equal to kMinWordConfidence is still kept; one less drops the word.
  RecognizedPage page{1000,
                      1000,
                      {word({{"kept", 0, 40}}, {0, 0, 40, 10}, kMinWordConfidence, true),
                       word({{"noise", 50, 90}}, {50, 0, 90, 10}, kMinWordConfidence - 1, false),
                       word({{"~", 0, 10}}, {0, 20, 10, 30}, 5, true),
                       word({{"next", 20, 60}}, {20, 20, 60, 30}, 99, false)}};
  EXPECT_EQ(to_page_text(page).text, "kept next");
}

TEST(OcrText, JoinsTheHalvesOfAnEmailAddressSplitAtItsAt) {
  struct Case {
    std::string before;
    std::string after;
    bool same_line;
    std::string text;
  } cases[] = {
      {"jane.doe", "@example.com", true, "jane.doe@example.com"},
      {"r.okafor", "@courts.gov.uk,", true, "r.okafor@courts.gov.uk,"},
      {"jane.doe@", "example.com.", true, "jane.doe@example.com."},
      {"jane.doe", "@example.com", false, "jane.doe\n@example.com"},
      {"thanks", "@jane", true, "thanks @jane"},          // a handle, not an address
      {"meet", "@", true, "meet @"},                      // an at sign on its own
      {"Re:", "@example.com", true, "Re: @example.com"},  // no name before the at sign
      {"jane", "@example.", true, "jane @example."},      // no domain after it
      {"@", "example.com", true, "@ example.com"},
  };
  for (const Case& c : cases) {
    // The halves are 10 pixels apart in every case, so among the same-line cases only their text
    // decides whether they are joined.
    RecognizedPage page{1000,
                        1000,
                        {word({{c.before, 100, 200}}, {100, 100, 200, 120}, 90, true),
                         word({{c.after, 210, 400}}, {210, 100, 400, 120}, 90, !c.same_line)}};
    pdf::PageText text = to_page_text(page);
    EXPECT_EQ(text.text, c.text);
    // The joined address keeps each half's place on the page.
    auto words = pdf::split_words(text);
    // Halves that stay apart give two words and are judged by their text alone. A joined pair
    // spans 100 to 400 of 1000 pixels, hence 0.1 and 0.3.
    if (words.size() == 1) {
      EXPECT_FLOAT_EQ(words[0].rect.x, 0.1f);
      EXPECT_FLOAT_EQ(words[0].rect.w, 0.3f);
    }
  }
}

TEST(OcrText, CodePointsOfOneClusterShareItsBox) {
  // n with a combining tilde, as one symbol.
  RecognizedPage page{100, 100, {word({{"n\xCC\x83", 10, 20}}, {10, 10, 20, 20}, 90, true)}};
  pdf::PageText text = to_page_text(page);
  ASSERT_EQ(text.chars.size(), 2u);
  // Offsets count bytes: n takes one, so the two-byte tilde starts at 1.
  EXPECT_EQ(text.chars[1].offset, 1u);
  EXPECT_TRUE(text.chars[1].has_box);
  EXPECT_FLOAT_EQ(text.chars[1].box.x, text.chars[0].box.x);
}

TEST(OcrText, GlyphsWithoutAreaHaveNoBoxAndAnEmptyImageNoText) {
  // The x runs from 10 to 10 and so has no width; it keeps its character but gets no box.
  RecognizedPage page{100, 100, {word({{"x", 10, 10}, {"y", 11, 20}}, {10, 10, 20, 20}, 90, true)}};
  pdf::PageText text = to_page_text(page);
  ASSERT_EQ(text.chars.size(), 2u);
  EXPECT_FALSE(text.chars[0].has_box);
  EXPECT_TRUE(text.chars[1].has_box);

  // The words are the same as above, but with sides of zero no fraction of the page can be formed,
  // so no characters are expected at all.
  EXPECT_TRUE(to_page_text(RecognizedPage{0, 0, page.words}).chars.empty());
}

}  // namespace
}  // namespace qm::ocr
