/*
 * Checks how page text is cut into words and how each word gets its rectangle. Some tests read
 * sample PDFs through page_words; others hand-build a PageText and call word_rect or split_words,
 * which allows exact boxes and rare characters. In a PageText, each character records the byte
 * offset where it starts in the text, so hand-made offsets must agree with the UTF-8 lengths.
 */
#include "pdf/page_commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/sample_files.h"

namespace qm::pdf {
namespace {

using testing::sample_files;

std::vector<std::string> texts(const std::vector<Word>& words) {
  std::vector<std::string> out;
  for (const Word& word : words) out.push_back(word.text);
  return out;
}

TEST(PageWords, SplitsOnWhiteSpaceAndLineBreaks) {
  auto words = page_words(sample_files().words, 0);
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(texts(*words), (std::vector<std::string>{"Hello", "world", "next", "line"}));

  // Words of the second line sit below those of the first.
  const Rect& hello = (*words)[0].rect;
  const Rect& next = (*words)[2].rect;
  // y grows downwards; half a line height is the least drop that counts as a new line.
  EXPECT_GT(next.y, hello.y + hello.h * 0.5f);
  EXPECT_LT((*words)[0].rect.x + (*words)[0].rect.w, (*words)[1].rect.x);
}

TEST(PageWords, RectanglesLieOnThePageOnTheTwentiethPointGrid) {
  for (const std::string& path :
       {sample_files().words, sample_files().text3, sample_files().rotated}) {
    auto words = page_words(path, 0);
    ASSERT_TRUE(words) << words.error();
    ASSERT_FALSE(words->empty());
    // The fractions are of the displayed width, which is 792 points for the turned page.
    auto info_width = path == sample_files().rotated ? 792.0f : 612.0f;
    for (const Word& word : *words) {
      const Rect& r = word.rect;
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_GT(r.w, 0);
      EXPECT_GT(r.h, 0);
      EXPECT_LE(r.x + r.w, 1.0001f);
      EXPECT_LE(r.y + r.h, 1.0001f);
      // Turns the fraction back into twentieths of a point: a word at 72 points gives 72 * 20 =
      // 1440, a whole number.
      float units = r.x * info_width * 20;
      EXPECT_NEAR(units, std::round(units), 0.01) << word.text;
    }
  }
}

TEST(PageWords, APageWithoutTextHasNoWords) {
  auto words = page_words(sample_files().scanned, 0);
  ASSERT_TRUE(words) << words.error();
  EXPECT_TRUE(words->empty());
}

TEST(WordRect, UnitesTheBoxesOfTheRangeAndSkipsBoxlessCharacters) {
  PageText text;
  text.text = "ab c";
  text.chars = {{0, true, {0.1f, 0.2f, 0.05f, 0.02f}},
                {1, true, {0.16f, 0.19f, 0.05f, 0.04f}},
                {2, false, {}},
                {3, false, {}}};
  // The end index is exclusive. The union runs from x 0.1 to 0.16 + 0.05 = 0.21 and from y 0.19 to
  // 0.23, giving 0.11 by 0.04.
  auto ab = word_rect(text, 0, 2);
  ASSERT_TRUE(ab);
  EXPECT_FLOAT_EQ(ab->x, 0.1f);
  EXPECT_FLOAT_EQ(ab->y, 0.19f);
  EXPECT_FLOAT_EQ(ab->w, 0.11f);
  EXPECT_FLOAT_EQ(ab->h, 0.04f);
  // A range holding only a boxless character and an empty range both give no rectangle.
  EXPECT_FALSE(word_rect(text, 3, 4));
  EXPECT_FALSE(word_rect(text, 4, 4));
}

TEST(SplitWords, EveryUnicodeWhiteSpaceSeparatesAndOtherCharactersJoin) {
  // "a", then each separator, then "b": always two words. U+200B (zero
  // width space) and U+0000 are not white space and join.
  for (const char* separator : {"\t", "\n", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000",
                                "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"}) {
    PageText text;
    text.chars.push_back({0, true, {0.1f, 0.1f, 0.01f, 0.01f}});
    text.text = "a";
    text.chars.push_back({text.text.size(), false, {}});
    text.text += separator;
    // Separators take one to three bytes, so the offset of "b" is read from the text's length: 2
    // after a tab, 4 after U+3000.
    text.chars.push_back({text.text.size(), true, {0.2f, 0.1f, 0.01f, 0.01f}});
    text.text += "b";
    EXPECT_EQ(texts(split_words(text)), (std::vector<std::string>{"a", "b"}))
        << "separator U+" << std::hex << static_cast<int>(static_cast<unsigned char>(separator[0]));
  }
  PageText joined;
  // The zero byte is added as a character because inside a literal it would end the string. U+200B
  // takes three bytes, which puts the zero at offset 4 and "b" at 5.
  joined.text = std::string("a\u200B") + '\0' + "b";
  joined.chars = {{0, true, {0.1f, 0.1f, 0.01f, 0.01f}},
                  {1, false, {}},
                  {4, false, {}},
                  {5, true, {0.2f, 0.1f, 0.01f, 0.01f}}};
  EXPECT_EQ(texts(split_words(joined)), (std::vector<std::string>{joined.text}));
}

}  // namespace
}  // namespace qm::pdf
