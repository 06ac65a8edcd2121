/*
 * Checks a layer of invisible words laid on a PDF page: that the words can be read back where they
 * were put, that the page's picture stays the same, and that a font is embedded only when the
 * words need it. The tests lay words on a generated page with with_layer, save the bytes, and read
 * them again with the engine and in part with the pdftotext program, which must be installed. Word
 * boxes are held as fractions of the displayed page, so one list of expected words serves
 * different rotations.
 */
#include "pdf/invisible_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "ocr/scan_fixture.h"
#include "pdf/document.h"
#include "pdf/page_commands.h"
#include "pdf/render.h"
#include "pdf/save.h"

namespace qm::pdf {
namespace {

namespace fs = std::filesystem;

// The static is filled on the first call and shared by the tests after it. The boxes come from the
// engine's own reading of a page with real text, so the layer is held to what the engine measures,
// not to hand-written numbers.
const std::vector<Word>& truth() {
  static const std::vector<Word> words = [] {
    auto path = testing::fresh_folder("invisible-truth") / "text.pdf";
    testing::write_file(path, testing::build_pdf({testing::known_text_page()}));
    return page_words(path.string(), 0).value();
  }();
  return words;
}

// The PDF's bytes with the words laid on its first page.
std::string with_layer(const std::string& pdf, const std::vector<Word>& words,
                       bool* embedded = nullptr) {
  auto document = Document::open_bytes(pdf).value();
  auto page = document.load_page(0).value();
  InvisibleText layer(document.handle());
  auto added = layer.add(page.handle(), words);
  EXPECT_TRUE(added) << added.error();
  // PDFium keeps added objects in memory until the page's content is generated; without this call
  // the saved bytes would lack the new words.
  EXPECT_TRUE(pdfium().call(&PdfiumApi::FPDFPage_GenerateContent, page.handle()));
  if (embedded) *embedded = layer.embedded_unicode_font();
  return save_document(document.handle()).value();
}

std::string saved(const fs::path& folder, const std::string& name, const std::string& bytes) {
  auto path = folder / name;
  testing::write_file(path, bytes);
  return path.string();
}

// Shared area divided by the area the two boxes cover together. For boxes 2 wide and 1 high, one
// shifted right by 1, the shared area is 1 and the result 1 / (2 + 2 - 1), a third.
float iou(const Rect& a, const Rect& b) {
  float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  // Must come before the product: boxes apart on both axes give two negative numbers, whose
  // product would look like a real overlap.
  if (w <= 0 || h <= 0) return 0;
  float shared = w * h;
  return shared / (a.w * a.h + b.w * b.h - shared);
}

// pdftotext's words with their boxes as fractions of the displayed page.
// It gives the page's size before rotation but the boxes as displayed.
std::vector<Word> pdftotext_words(const std::string& path) {
  auto result = testing::run_process({"pdftotext", "-bbox", path, "-"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::smatch page;
  std::regex page_size(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  EXPECT_TRUE(std::regex_search(result.out, page, page_size)) << result.out;
  float width = std::stof(page[1]);
  float height = std::stof(page[2]);
  auto document = Document::open(path).value();
  // A page of 792 by 612 points turned by 90 degrees is printed as 792 wide, while the engine
  // reports the displayed 612. The mismatch swaps the two, so the divisions below use the
  // displayed sides.
  if (document.load_page(0)->width() != width) std::swap(width, height);
  std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (std::sregex_iterator it(result.out.begin(), result.out.end(), word), end; it != end; ++it) {
    const std::smatch& m = *it;
    float x0 = std::stof(m[1]), y0 = std::stof(m[2]), x1 = std::stof(m[3]), y1 = std::stof(m[4]);
    std::string text = std::regex_replace(
        std::regex_replace(std::regex_replace(m[5].str(), std::regex("&amp;"), "&"),
                           std::regex("&lt;"), "<"),
        std::regex("&gt;"), ">");
    words.push_back({text, {x0 / width, y0 / height, (x1 - x0) / width, (y1 - y0) / height}});
  }
  return words;
}

std::vector<std::string> texts(const std::vector<Word>& words) {
  std::vector<std::string> out;
  for (const Word& word : words) out.push_back(word.text);
  return out;
}

// The engine's word boxes come from the font's full height, so a word
// laid at a font size equal to its box's height comes back a little taller
// than the box, never smaller: a box drawn over a found word still covers
// the word on the picture.
void expect_covered(const std::vector<Word>& got, const std::vector<Word>& want,
                    const std::string& context) {
  ASSERT_EQ(texts(got), texts(want)) << context;
  constexpr float kSlack = 0.1f / 792;  // the engine measures to 1/20 point
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Rect& g = got[i].rect;
    const Rect& w = want[i].rect;
    EXPECT_LE(g.x, w.x + kSlack) << context << " " << want[i].text;
    EXPECT_LE(g.y, w.y + kSlack) << context << " " << want[i].text;
    EXPECT_GE(g.x + g.w, w.x + w.w - kSlack) << context << " " << want[i].text;
    EXPECT_GE(g.y + g.h, w.y + w.h - kSlack) << context << " " << want[i].text;
    EXPECT_LE(g.h, 1.25f * w.h) << context << " " << want[i].text;
    // The fixed two points keep the limit fair for short words: a box 0.1 wide may come back up to
    // about 0.113 wide.
    EXPECT_LE(g.w, 1.1f * w.w + 2.0f / 612) << context << " " << want[i].text;
  }
}

// Other readers measure their own way; each word is still found about its box.
void expect_near(const std::vector<Word>& got, const std::vector<Word>& want,
                 const std::string& context) {
  ASSERT_EQ(texts(got), texts(want)) << context;
  for (std::size_t i = 0; i < want.size(); ++i) {
    // A box of the right width that holds the wanted one but is 1.6 times as high scores 1 / 1.6 =
    // 0.625 and passes; at twice the height it scores 0.5 and fails.
    EXPECT_GE(iou(got[i].rect, want[i].rect), 0.6f) << context << " " << want[i].text;
  }
}

TEST(InvisibleText, WordsComeBackThroughTheEngineAndPdftotextInTheirBoxesAtEveryRotation) {
  auto folder = testing::fresh_folder("invisible-rotations");
  for (int rotation : {0, 90, 180, 270}) {
    bool sideways = rotation % 180 != 0;
    // For quarter turns the sides are swapped before rotation, so at all four angles the page is
    // displayed as 612 by 792 and the same fractions mean the same places.
    std::string page = testing::grey_page(sideways ? 792 : 612, sideways ? 612 : 792, rotation);
    std::string path =
        saved(folder, "layer" + std::to_string(rotation) + ".pdf", with_layer(page, truth()));
    std::string context = "rotation " + std::to_string(rotation);

    auto engine_words = page_words(path, 0);
    ASSERT_TRUE(engine_words) << engine_words.error();
    expect_covered(*engine_words, truth(), context + ", engine");
    expect_near(pdftotext_words(path), truth(), context + ", pdftotext");
  }
}

TEST(InvisibleText, ThePageRendersExactlyAsWithoutTheLayer) {
  for (int rotation : {0, 90}) {
    std::string page = testing::grey_page(612, 792, rotation);
    std::string layered = with_layer(page, truth());
    auto before_document = Document::open_bytes(page).value();
    auto after_document = Document::open_bytes(layered).value();
    auto before = render_page(before_document.load_page(0).value(), 400).value();
    auto after = render_page(after_document.load_page(0).value(), 400).value();
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    EXPECT_EQ(std::memcmp(before.pixels.get(), after.pixels.get(),
                          static_cast<std::size_t>(before.stride) * before.height),
              0)
        << "rotation " << rotation;
  }
}

TEST(InvisibleText, EmbedsTheUnicodeFontOnlyForWordsBeyondTheStandardFont) {
  auto folder = testing::fresh_folder("invisible-scripts");
  std::string page = testing::grey_page(612, 792, 0);
  // Lays the words side by side on one line: each is 0.12 wide and starts 0.14 after the start of
  // the last, which leaves a gap of 0.02. Five words end at 0.1 + 4 * 0.14 + 0.12 = 0.78, still on
  // the page.
  auto line = [](std::vector<std::string> texts) {
    std::vector<Word> words;
    float x = 0.1f;
    for (std::string& text : texts) {
      words.push_back({std::move(text), {x, 0.2f, 0.12f, 0.02f}});
      x += 0.14f;
    }
    return words;
  };
  struct Case {
    const char* what;
    std::vector<Word> words;
    bool embeds;
  } cases[] = {
      {"ASCII", line({"Claim", "no.", "4471-B"}), false},
      {"Western European", line({"Müller", "naïve", "Œuvre", "€100", "“quoted”"}), false},
      {"Cyrillic", line({"Иванов", "Петров"}), true},
      {"Greek beside Latin", line({"Smith", "Ελλάδα"}), true},
  };
  std::size_t plain_size = with_layer(page, line({"Claim"})).size();
  for (const Case& c : cases) {
    bool embedded = false;
    std::string bytes = with_layer(page, c.words, &embedded);
    EXPECT_EQ(embedded, c.embeds) << c.what;
    // The font is some hundreds of kilobytes; without it the layer is small.
    EXPECT_EQ(bytes.size() > plain_size + 100'000, c.embeds) << c.what << " " << bytes.size();

    std::string path = saved(folder, std::string(c.what) + ".pdf", bytes);
    auto engine_words = page_words(path, 0);
    ASSERT_TRUE(engine_words) << engine_words.error();
    EXPECT_EQ(texts(*engine_words), texts(c.words)) << c.what;
    EXPECT_EQ(texts(pdftotext_words(path)), texts(c.words)) << c.what;
  }
}

TEST(InvisibleText, SkipsWordsWithNothingToPlace) {
  std::string page = testing::grey_page(612, 792, 0);
  // The first four have no text, no height, no width or a width that is not a number, and must
  // leave no word behind. The fifth has a NUL inside: only that character is dropped, and the word
  // reads back as "ab".
  std::vector<Word> words = {
      {"", {0.1f, 0.1f, 0.1f, 0.02f}},
      {"flat", {0.1f, 0.2f, 0.1f, 0.0f}},
      {"thin", {0.1f, 0.3f, 0.0f, 0.02f}},
      {"nan", {0.1f, 0.4f, std::nanf(""), 0.02f}},
      {std::string("a\0b", 3), {0.1f, 0.5f, 0.1f, 0.02f}},
      {"kept", {0.1f, 0.6f, 0.1f, 0.02f}},
  };
  auto path =
      saved(testing::fresh_folder("invisible-degenerate"), "layer.pdf", with_layer(page, words));
  EXPECT_EQ(texts(page_words(path, 0).value()), (std::vector<std::string>{"ab", "kept"}));
}

}  // namespace
}  // namespace qm::pdf
