/*
 * Produces small generated PDFs through a whole job and checks what comes out, reading the result
 * back through the PDF engine and, in some tests, through command-line tools that must be
 * installed. The produce_pages helper carries a test from page descriptions to a report, and the
 * tests then measure text, character boxes and pixels of the output. Two coordinate systems meet
 * here: page descriptions place text in points from the bottom of the page, while redaction
 * rectangles are fractions of the page from its top-left corner. The burning of boxes and the
 * label sizes are also tested by direct calls, without a job around them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "fixtures/jpeg_reader.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/flattened_page.h"
#include "produce/produced_file.h"
#include "produce/raster_page.h"

namespace qm::produce {
namespace {

using testing::PageSpec;
using testing::ProducedPage;

// One source document with these pages, produced with these redactions.
struct Produced {
  state::Report report;
  // Uses at(), so a report without files throws here instead of reading past the end.
  std::string pdf() const { return report.files.at(0).output; }
};

// A failed production is recorded as a test failure here and answered with nullopt, so callers
// assert on the result before they use it. The name goes into both the folder and the source file,
// which keeps the cases of one loop apart.
std::optional<Produced> produce_pages(const std::string& name, const std::vector<PageSpec>& pages,
                                      std::vector<Redaction> redactions = {},
                                      std::optional<Bates> bates = std::nullopt, int dpi = 100,
                                      SearchableText searchable = SearchableText::Keep) {
  auto folder = testing::fresh_folder("pages-" + name);
  auto source = folder / (name + ".pdf");
  testing::write_file(source, testing::build_pdf(pages));
  Job job = testing::job_for({source.string()}, folder / "out");
  job.docs[0].redactions = std::move(redactions);
  // Without a Bates argument the job keeps the settings of job_for, where stamping is off.
  if (bates) job.bates = *bates;
  job.dpi = static_cast<std::uint16_t>(dpi);
  job.searchable_redacted = searchable == SearchableText::Keep;
  auto report = testing::produce_job(job);
  EXPECT_TRUE(report) << report.error();
  if (!report) return std::nullopt;
  return Produced{*report};
}

// The page counts from 0 here, while page_text_of counts from 1: redact(0, ...) and
// page_text_of(pdf, 1) mean the same page.
Redaction redact(std::uint16_t page, pdf::Rect rect, std::string label = "") {
  return {page, {rect}, std::move(label)};
}

// Giving the same number as first and last page limits pdftotext to that page, and the final "-"
// sends the text to standard output. A failed run is recorded but still answers whatever was
// printed.
std::string page_text_of(const std::string& pdf, int page) {
  auto text = testing::run_process(
      {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), "-layout", pdf, "-"});
  EXPECT_EQ(text.exit_code, 0) << text.err;
  return text.out;
}

// The form feed counts as blank because pdftotext ends each page with one, even a page without
// text.
bool is_blank_text(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f") == std::string::npos;
}

TEST(ProducedPages, ARedactedPageIsOnlyAPictureWithItsBoxesBlack) {
  // A baseline at y = 700 lies 792 - 700 = 92 points below the top, inside the box from 80 to 100.
  // The second line, at 792 - 600 = 192, lies in the band from 180 to 196 that is checked for ink
  // further down.
  PageSpec page{.text = {{.x = 72, .y = 700, .size = 14, .text = "SSN 123-45-6789 belongs here"},
                         {.x = 72, .y = 600, .size = 14, .text = "Other words on the page"}}};
  // The whole first line, from the top-left corner as displayed.
  pdf::Rect line{60.0f / 612, 80.0f / 792, 300.0f / 612, 20.0f / 792};
  // Without searchable text, as the setting allows.
  auto produced =
      produce_pages("redacted", {page}, {redact(0, line)}, std::nullopt, 100, SearchableText::Off);
  ASSERT_TRUE(produced);

  auto read = testing::read_produced_page(produced->pdf(), 0);
  ASSERT_TRUE(read);
  EXPECT_TRUE(is_blank_text(read->text.text)) << read->text.text;
  EXPECT_TRUE(is_blank_text(page_text_of(produced->pdf(), 1)));
  // A share of exactly 1.0 leaves no room for a light pixel at the edges of the box, which the
  // one-pixel widening of the burned area makes possible.
  EXPECT_DOUBLE_EQ(testing::dark_share(read->picture, line.x, line.y, line.w, line.h), 1.0);
  // Away from the box the page is still the page: its second line shows, the margin is white.
  EXPECT_GT(testing::dark_share(read->picture, 72.0f / 612, 180.0f / 792, 0.3f, 16.0f / 792), 0.05);
  EXPECT_EQ(testing::dark_share(read->picture, 0.6f, 0.5f, 0.3f, 0.3f), 0.0);
  EXPECT_EQ(read->annotations, 0);
}

TEST(ProducedPages, ACopiedPageKeepsItsTextAndShowsItsFormAndCommentAsContent) {
  // The note spans 600 to 640 points from the bottom, so 152 to 192 from the top. The colour is
  // sampled from 157 to 187, five points inside on each side, to keep the edges out of the mean.
  PageSpec page{.text = {{.x = 72, .y = 700, .size = 14, .text = "Keep this text"}},
                .note = testing::PdfBox{400, 600, 440, 640},
                .field = testing::FormField{{72, 500, 300, 530}, "Filled value"},
                .link = testing::PdfBox{72, 400, 200, 420}};
  auto produced = produce_pages("copied", {page});
  ASSERT_TRUE(produced);

  auto read = testing::read_produced_page(produced->pdf(), 0);
  ASSERT_TRUE(read);
  // Zero covers the note, the form field and the link alike, so what the field and the note showed
  // must now come from the page content.
  EXPECT_EQ(read->annotations, 0);
  EXPECT_NE(read->text.text.find("Keep this text"), std::string::npos) << read->text.text;
  EXPECT_NE(read->text.text.find("Filled value"), std::string::npos) << read->text.text;
  std::string extracted = page_text_of(produced->pdf(), 1);
  EXPECT_NE(extracted.find("Keep this text"), std::string::npos) << extracted;
  EXPECT_NE(extracted.find("Filled value"), std::string::npos) << extracted;
  // The comment's red square is now drawn by the page itself.
  auto red =
      testing::mean_colour(read->picture, 405.0f / 612, 157.0f / 792, 30.0f / 612, 30.0f / 792);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
}

TEST(ProducedPages, FilesAreCompletePdf17) {
  // The second page alone is redacted, so the file under check holds both a copied page and a
  // flattened one with a label.
  auto produced = produce_pages(
      "header", {PageSpec{.text = {{.text = "one"}}}, PageSpec{.text = {{.text = "two"}}}},
      {redact(1, {0.1f, 0.1f, 0.2f, 0.05f}, "PII")});
  ASSERT_TRUE(produced);
  EXPECT_TRUE(testing::read_bytes(produced->pdf()).starts_with("%PDF-1.7"));
  auto check = testing::run_process({"qpdf", "--check", produced->pdf()});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

TEST(ProducedPages, FlattenedPicturesUseTheLimitedResolution) {
  // The pixels are the width of a page 8.5 inches wide: 200 dpi gives 1700 as asked, while 50 dpi
  // comes out as 850 / 8.5 = 100 dpi and 1200 dpi as 5100 / 8.5 = 600 dpi.
  const std::pair<int, int> cases[] = {{50, 850}, {200, 1700}, {1200, 5100}};
  for (auto [dpi, pixels] : cases) {
    auto produced = produce_pages("dpi" + std::to_string(dpi), {PageSpec{}},
                                  {redact(0, {0.1f, 0.1f, 0.1f, 0.1f})}, std::nullopt, dpi);
    ASSERT_TRUE(produced);
    auto images = testing::run_process({"pdfimages", "-list", produced->pdf()});
    ASSERT_EQ(images.exit_code, 0) << images.err;
    // page num type width height color comp bpc enc ...
    std::smatch row;
    // The newline and the leading "1 0" tie the match to the row of the first image on page 1. The
    // two groups capture width and height, and the rest demands 8-bit RGB stored as JPEG.
    ASSERT_TRUE(std::regex_search(
        images.out, row, std::regex(R"(\n\s*1\s+0\s+image\s+(\d+)\s+(\d+)\s+rgb\s+3\s+8\s+jpeg)")))
        << images.out;
    EXPECT_EQ(std::stoi(row[1]), pixels) << dpi;
    // The height follows from the page's proportions without a remainder: 850 * 792 / 612 = 1100.
    EXPECT_EQ(std::stoi(row[2]), pixels * 792 / 612) << dpi;
  }
}

TEST(BurnRedactions, WidensByAPixelAndStaysInsideThePicture) {
  struct Case {
    const char* what;
    std::vector<pdf::Rect> rects;
    int black;  // pixels
  };
  // Expected counts are the widened width times the widened height on a 200 by 100 picture. The
  // first case covers x from 50 to 100 and y from 50 to 62.5. Rounded outwards and widened by one
  // pixel, that is 49 to 101 and 49 to 64, so 52 * 15 = 780. Sides that pass the edge are cut to
  // the picture, as in 179 to 200.
  const Case cases[] = {
      {"exact quarters", {{0.25f, 0.5f, 0.25f, 0.125f}}, (101 - 49) * (64 - 49)},
      {"a point still burns", {{0.5f, 0.5f, 0, 0}}, 2 * 2},
      {"partly off the left and top", {{-0.25f, -0.5f, 0.375f, 0.625f}}, (26 - 0) * (14 - 0)},
      {"partly off the right and bottom", {{0.9f, 0.95f, 0.5f, 0.5f}}, (200 - 179) * (100 - 94)},
      {"wholly off the page", {{1.5f, 1.5f, 0.1f, 0.1f}}, 0},
      {"not a number", {{NAN, 0.2f, 0.1f, 0.1f}}, 0},
      {"no rectangles", {}, 0},
  };
  for (const Case& c : cases) {
    auto picture = pdf::RgbImage::allocate(200, 100, 3);
    // Filling stride times height also covers any padding at the row ends, and starting from white
    // means each black pixel counted was burned.
    std::fill_n(picture.pixels.get(), picture.stride * picture.height, 0xFF);
    Redaction redaction{0, c.rects, ""};
    const Redaction* redactions[] = {&redaction};
    burn_redactions(picture, redactions);
    int black = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const std::uint8_t* p = picture.at(x, y);
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++black;
      }
    }
    EXPECT_EQ(black, c.black) << c.what;
  }
}

TEST(RedactionLabels, SizedToTheBoxAndLeftOutWhenTheyCannotShow) {
  // Heights 5 and 0 both give 4 points, so even an empty box gets a usable size and not zero;
  // height 10 gives 6.2, between the two ends.
  const std::pair<float, float> sizes[] = {{20, 9}, {5, 4}, {10, 6.2f}, {0, 4}};
  for (auto [box, size] : sizes) EXPECT_FLOAT_EQ(label_font_size(box), size) << box;

  // Takes points from the top of the page and turns them into page fractions; each box starts 100
  // points from the left.
  auto box = [](float top, float width, float height) {
    return pdf::Rect{100.0f / 612, top / 792, width / 612, height / 792};
  };
  // The boxes differ in one respect each: Low is only 5 points high yet keeps its label, Narrow is
  // only 10 wide and loses it, one label is all spaces, and the last redaction has no rectangle to
  // draw in.
  auto produced =
      produce_pages("labels", {PageSpec{}},
                    {redact(0, box(100, 200, 20), "Tall"), redact(0, box(200, 200, 5), "Low"),
                     redact(0, box(300, 10, 20), "Narrow"), redact(0, box(400, 200, 20), "   "),
                     Redaction{0, {}, "Rectless"}});
  ASSERT_TRUE(produced);
  auto read = testing::read_produced_page(produced->pdf(), 0);
  ASSERT_TRUE(read);
  for (const char* absent : {"Narrow", "Rectless"}) {
    EXPECT_EQ(read->text.text.find(absent), std::string::npos) << read->text.text;
  }
  auto tall = testing::word_boxes(*read, "Tall");
  auto low = testing::word_boxes(*read, "Low");
  ASSERT_FALSE(tall.empty());
  ASSERT_FALSE(low.empty());
  // Character boxes scale with the font size: 9 points against 4.
  EXPECT_NEAR(tall[0].h / low[0].h, 9.0 / 4.0, 0.05);
  EXPECT_NEAR(tall[0].x, 102, 1.0);  // two points in from the box
  // White on the burned box.
  EXPECT_LT(
      testing::mean_colour(read->picture, 110.0f / 612, 102.0f / 792, 80.0f / 612, 16.0f / 792).r,
      250);

  // The log keeps labels that were not drawn, spaces included, and numbers the page from 1
  // although the redactions name page 0.
  auto log = testing::read_bytes(produced->report.redaction_log);
  EXPECT_NE(log.find(",1,   ,,,\n"), std::string::npos) << log;
  EXPECT_NE(log.find(",1,Rectless,,,\n"), std::string::npos) << log;
}

// Prefix and padded number make "DOC000001", nine characters, which is why tests expect nine boxes
// for it.
Bates stamping(std::string position, std::string legend = "") {
  Bates bates;
  bates.enabled = true;
  bates.prefix = "DOC";
  bates.start = 1;
  bates.digits = 6;
  bates.position = std::move(position);
  bates.size = 10;
  bates.margin = 18;
  bates.legend = std::move(legend);
  return bates;
}

// Answers 0 for an empty list, which would look like a position at the left edge, so callers first
// check that the word was found.
float right_end(const std::vector<pdf::Rect>& boxes) {
  float right = 0;
  for (const pdf::Rect& box : boxes) right = std::max(right, box.x + box.w);
  return right;
}

TEST(Stamps, TopRightSitsAtTheMarginWithItsBaselineBelowTheTop) {
  auto produced = produce_pages("stamp-tr", {PageSpec{}}, {}, stamping("tr"));
  ASSERT_TRUE(produced);
  // Four pixels per point let the end of the ink be measured to a quarter of a point.
  auto read = testing::read_produced_page(produced->pdf(), 0, 4);
  ASSERT_TRUE(read);
  auto label = testing::word_boxes(*read, "DOC000001");
  ASSERT_EQ(label.size(), 9u) << read->text.text;

  // The same text drawn by another writer with its baseline 26 pt below the top.
  auto folder = testing::fresh_folder("stamp-reference");
  // Only the top and height of the characters are compared with the reference, so its x of 500 has
  // no bearing on the result.
  testing::write_file(folder / "reference.pdf",
                      testing::build_pdf({PageSpec{
                          .text = {{.x = 500, .y = 792 - 26, .size = 10, .text = "DOC000001"}}}}));
  auto reference = testing::read_produced_page((folder / "reference.pdf").string(), 0);
  ASSERT_TRUE(reference);
  auto expected = testing::word_boxes(*reference, "DOC000001");
  ASSERT_FALSE(expected.empty());
  EXPECT_NEAR(label[0].y, expected[0].y, 0.05);
  EXPECT_NEAR(label[0].h, expected[0].h, 0.05);
  // The anchor allows for the text's inked width as the engine measures it,
  // so the ink ends at the margin, give or take the first glyph's side bearing.
  float ink = testing::ink_right_end(*read, label[0].y, label[0].y + label[0].h);
  EXPECT_NEAR(612 - ink, 18, 1.0);
}

TEST(Stamps, TheLegendTakesTheOtherSideOfTheSameEdge) {
  struct Case {
    const char* position;
    bool legend_left;
    bool top;
  };
  // A label in the centre or on the right sends the legend left, and a label on the left sends it
  // right; top or bottom stays that of the label.
  const Case cases[] = {
      {"bc", true, false}, {"br", true, false}, {"tl", false, true}, {"bl", false, false}};
  for (const Case& c : cases) {
    // The spaces around the legend must not count in its placement, or the word would start or end
    // away from the 18 point margin.
    auto produced = produce_pages(std::string("legend-") + c.position, {PageSpec{}}, {},
                                  stamping(c.position, "  CONFIDENTIAL  "));
    ASSERT_TRUE(produced);
    auto read = testing::read_produced_page(produced->pdf(), 0);
    ASSERT_TRUE(read);
    auto label = testing::word_boxes(*read, "DOC000001");
    auto legend = testing::word_boxes(*read, "CONFIDENTIAL");
    ASSERT_FALSE(label.empty() || legend.empty()) << c.position << ": " << read->text.text;
    if (c.legend_left) {
      EXPECT_NEAR(legend.front().x, 18, 1.0) << c.position;
    } else {
      EXPECT_NEAR(612 - right_end(legend), 18, 1.0) << c.position;
    }
    float legend_bottom = legend.front().y + legend.front().h;
    // Boxes are measured from the top, so 396, half of 792, divides the top edge's legends from
    // the bottom edge's.
    EXPECT_EQ(legend_bottom < 396, c.top) << c.position;
    EXPECT_NEAR(label.front().y, legend.front().y, 0.5) << c.position;
  }
  auto centred = produce_pages("legend-centre", {PageSpec{}}, {}, stamping("bc", "X"));
  ASSERT_TRUE(centred);
  auto read = testing::read_produced_page(centred->pdf(), 0);
  ASSERT_TRUE(read);
  auto label = testing::word_boxes(*read, "DOC000001");
  ASSERT_FALSE(label.empty());
  // The middle of the label must stay at 306, half of 612, even with a legend on the same edge.
  EXPECT_NEAR((label.front().x + right_end(label)) / 2, 306, 1.5);
}

TEST(Stamps, StandUprightInTheChosenCornerOfARotatedPage) {
  for (int rotate : {0, 90, 180, 270}) {
    for (const char* position : {"br", "tl"}) {
      auto produced = produce_pages(
          "rotated-" + std::to_string(rotate) + position,
          {PageSpec{
              .width = 612, .height = 792, .rotate = rotate, .text = {{.text = "Body text"}}}},
          {}, stamping(position));
      ASSERT_TRUE(produced);
      // Width and height come back as displayed, so at 90 and 270 degrees the page is 792 wide and
      // 612 high. The margins below are therefore taken from these values and not from fixed
      // numbers.
      auto read = testing::read_produced_page(produced->pdf(), 0, 4);
      ASSERT_TRUE(read);
      std::string where = std::to_string(rotate) + " " + position;
      auto label = testing::word_boxes(*read, "DOC000001");
      ASSERT_EQ(label.size(), 9u) << where << ": " << read->text.text;
      // Upright: left to right along one line, characters taller than wide.
      for (std::size_t i = 1; i < label.size(); ++i) {
        EXPECT_GT(label[i].x, label[i - 1].x) << where;
        EXPECT_NEAR(label[i].y, label[0].y, 0.2) << where;
      }
      // A character lying on its side would have a box wider than it is tall, which the
      // left-to-right check alone might not reveal.
      EXPECT_GT(label[0].h, label[0].w) << where;
      float bottom = label[0].y + label[0].h;
      if (std::string(position) == "br") {
        float ink = testing::ink_right_end(*read, label[0].y, bottom);
        EXPECT_NEAR(read->width - ink, 18, 1.0) << where;
        EXPECT_NEAR(read->height - bottom, 18, 4) << where;
      } else {
        EXPECT_NEAR(label[0].x, 18, 1.5) << where;
        EXPECT_NEAR(label[0].y, 18, 4) << where;
      }
    }
  }
}

}  // namespace
}  // namespace qm::produce
