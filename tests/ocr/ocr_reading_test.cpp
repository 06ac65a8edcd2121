/*
 * Tests reading a scanned page against the truth of the born-digital page it was made from.
 * files() builds both PDFs once, and the tests compare words, lines, detector hits and whole scans
 * of the picture with those of the text layer, also for turned and slanted pages. The reading of
 * the upright scan is shared through scan_reading(). The later tests cover which pages need
 * reading, form fields, pages that are blank or of extreme size, and the options that are refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "detect/scan.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "fixtures/sample_files.h"
#include "ocr/detector_hits.h"
#include "ocr/ocr.h"
#include "ocr/scan_fixture.h"
#include "ocr/shared_recognizer.h"
#include "pdf/invisible_text.h"
#include "pdf/page_commands.h"
#include "pdf/render.h"
#include "pdf/save.h"

namespace qm::ocr {
namespace {

namespace fs = std::filesystem;
using testing::detector_hits;
using testing::recall;

// Readings here go without the cache; its tests are elsewhere.
OcrOptions uncached() {
  // Sends the cache to a folder of its own and leaves the file digest at its default, so no entry
  // in the user's cache folder can answer for a reading here.
  OcrOptions options;
  options.cache_folder = testing::fresh_folder("ocr-reading-no-cache");
  return options;
}

struct Files {
  fs::path folder;
  std::string text;     // the born-digital page
  std::string scanned;  // its picture at 300 dpi, nothing else
  std::vector<pdf::Word> truth;
};

// Built on the first call and kept for the run. The order matters: the scan is a picture of the
// text file, and the truth is read from that same file, so both must follow its writing.
const Files& files() {
  static const Files made = [] {
    Files out;
    out.folder = testing::fresh_folder("ocr-reading");
    out.text = (out.folder / "text.pdf").string();
    testing::write_file(out.text, testing::build_pdf({testing::known_text_page()}));
    out.scanned = (out.folder / "scanned.pdf").string();
    testing::write_file(out.scanned, testing::scanned_copy(out.text, 300));
    out.truth = pdf::page_words(out.text, 0).value();
    return out;
  }();
  return made;
}

pdf::PageText read_page_text(const std::string& path) {
  auto document = pdf::Document::open(path);
  EXPECT_TRUE(document) << document.error();
  auto text = ocr_page_text(*document, 0, uncached());
  EXPECT_TRUE(text) << text.error();
  // A failure is recorded above and then turned into an empty page, so the calling test goes on
  // and fails on its own checks instead of reading a missing value.
  return text ? *text : pdf::PageText{};
}

// The scan is read once; several tests look at the same reading.
const pdf::PageText& scan_reading() {
  static const pdf::PageText text = read_page_text(files().scanned);
  return text;
}

pdf::PageText text_layer(const std::string& path) {
  auto document = pdf::Document::open(path).value();
  return pdf::page_text(document.load_page(0).value()).value();
}

std::vector<std::string> texts(const std::vector<pdf::Word>& words) {
  std::vector<std::string> out;
  for (const pdf::Word& word : words) out.push_back(word.text);
  return out;
}

TEST(OcrReading, FindsTheKnownWordsWhereThePageShowsThem) {
  // The born-digital page's own words are the truth the reading is held to.
  ASSERT_EQ(texts(files().truth), testing::known_words());

  std::vector<pdf::Word> read = pdf::split_words(scan_reading());
  // Recall looks only at how many true words were found and is blind to extra ones, hence the
  // second limit below on the number of words read.
  EXPECT_GE(recall(files().truth, read), 0.98) << ::testing::PrintToString(texts(read));
  // Nothing was read twice or invented in bulk.
  EXPECT_LE(read.size(), files().truth.size() + 3);
}

TEST(OcrReading, SeparatesWordsBySpacesAndLinesByLineBreaks) {
  const std::string& text = scan_reading().text;
  // Breaks stand between lines and none follows the last, so twelve lines give eleven.
  auto lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_EQ(lines, 11) << text;  // twelve lines of text
  EXPECT_EQ(text.find("  "), std::string::npos);
  EXPECT_TRUE(text.starts_with("Claim record for Jane Doe,")) << text;
}

TEST(OcrReading, DetectorsFindTheSameSsnsAndEmailAddressesAsOnTheTextLayer) {
  const std::vector<std::string> kinds = {"ssn", "email"};
  // Both lists follow the detector table's order, so hits of one kind stay together and can be
  // compared by index.
  auto expected = detector_hits(text_layer(files().text), kinds);
  auto found = detector_hits(scan_reading(), kinds);

  ASSERT_EQ(expected.size(), 4u);  // two of each
  ASSERT_EQ(found.size(), expected.size()) << scan_reading().text;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].kind, expected[i].kind);
    EXPECT_EQ(found[i].text, expected[i].text);
    ASSERT_EQ(found[i].rects.size(), 1u) << found[i].text;
    EXPECT_TRUE(pdf::overlap(found[i].rects[0], expected[i].rects[0])) << found[i].text;
    // The hit covers its text, not the whole line or the label before it.
    EXPECT_LT(found[i].rects[0].w, expected[i].rects[0].w * 1.3f) << found[i].text;
    // Together the two limits allow 0.7 to 1.3 times the true width: a number 0.2 wide must be
    // found between 0.14 and 0.26 wide.
    EXPECT_GT(found[i].rects[0].w, expected[i].rects[0].w * 0.7f) << found[i].text;
  }
}

TEST(OcrReading, ARotatedScanReadsUprightWordsInTheirDisplayedPlaces) {
  auto rotated = files().folder / "rotated.pdf";
  testing::write_file(rotated, testing::scanned_copy(files().text, 300, 90));
  auto document = pdf::Document::open(rotated.string()).value();
  ASSERT_EQ(document.load_page(0)->width(), 612.0f);  // displayed upright, as the source

  auto words = ocr_page(document, 0, uncached());
  ASSERT_TRUE(words) << words.error();
  EXPECT_GE(recall(files().truth, *words), 0.98) << ::testing::PrintToString(texts(*words));
}

// A sheet fed sideways, upside down or aslant reads upright: both SSNs are
// found, each where the page shows it.
TEST(OcrReading, ATurnedOrSlantedScanGivesEachSsnHitWhereThePageShowsIt) {
  auto expected = detector_hits(text_layer(files().text), {"ssn"});
  ASSERT_EQ(expected.size(), 2u);
  for (double degrees : {90.0, 180.0, 8.0, -8.0}) {
    auto path = files().folder / ("turned " + std::to_string(degrees) + ".pdf");
    testing::write_file(path, testing::turned_scan(files().text, 300, degrees));
    auto found = detector_hits(read_page_text(path.string()), {"ssn"});
    ASSERT_EQ(found.size(), expected.size()) << degrees;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(found[i].text, expected[i].text) << degrees;
      // The truth was measured on the upright page of 612 by 792 points, so its box is first
      // carried to where the turn puts it.
      pdf::Rect shown = testing::turned_rect(expected[i].rects[0], 612, 792, degrees);
      ASSERT_FALSE(found[i].rects.empty()) << degrees;
      pdf::Rect hit = found[i].rects[0];
      // Joins the hit's rectangles into one. The right and bottom edges are worked out before x
      // and y move, since they depend on the old values. With x 0.2 and w 0.1 joined to x 0.1 and
      // w 0.05, right is 0.3, x becomes 0.1 and w 0.2.
      for (const pdf::Rect& rect : found[i].rects) {
        float right = std::max(hit.x + hit.w, rect.x + rect.w);
        float bottom = std::max(hit.y + hit.h, rect.y + rect.h);
        hit.x = std::min(hit.x, rect.x);
        hit.y = std::min(hit.y, rect.y);
        hit.w = right - hit.x;
        hit.h = bottom - hit.y;
      }
      // The hit's middle lies in the turned place of the number, and the hit
      // is about its size there.
      float middle_x = hit.x + hit.w / 2, middle_y = hit.y + hit.h / 2;
      EXPECT_TRUE(middle_x > shown.x && middle_x < shown.x + shown.w && middle_y > shown.y &&
                  middle_y < shown.y + shown.h)
          << degrees << ": " << found[i].text << " at " << to_compact(pdf::to_json(hit))
          << ", shown at " << to_compact(pdf::to_json(shown));
      // An expected area of 0.01 accepts hits between 0.004 and 0.016, which leaves room for a
      // slanted number's looser box.
      EXPECT_LT(hit.w * hit.h, shown.w * shown.h * 1.6f) << degrees;
      EXPECT_GT(hit.w * hit.h, shown.w * shown.h * 0.4f) << degrees;
    }
  }
}

// The scan with its own reading laid on it as invisible text, as production
// makes a scanned page searchable.
std::string searchable_scan() {
  auto document = pdf::Document::open(files().scanned).value();
  auto page = document.load_page(0).value();
  pdf::InvisibleText layer(document.handle());
  // The words are the ones recognised, not the truth, so the layer holds what a reading really
  // yields, mistakes included.
  EXPECT_TRUE(layer.add(page.handle(), pdf::split_words(scan_reading())));
  EXPECT_TRUE(pdf::pdfium().call(&pdf::PdfiumApi::FPDFPage_GenerateContent, page.handle()));
  auto path = files().folder / "searchable.pdf";
  testing::write_file(path, pdf::save_document(document.handle()).value());
  return path.string();
}

TEST(OcrReading, AScanMadeSearchableWithItsReadingIsFoundByTheScanAndLooksUnchanged) {
  std::string searchable = searchable_scan();
  auto expected = detect::scan(files().text, {"ssn", "email"}, {"Jane Doe"});
  auto found = detect::scan(searchable, {"ssn", "email"}, {"Jane Doe"});
  ASSERT_TRUE(expected) << expected.error();
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 5u);  // two of each, and the term
  ASSERT_EQ(found->size(), expected->size());
  for (std::size_t i = 0; i < expected->size(); ++i) {
    EXPECT_EQ((*found)[i].kind, (*expected)[i].kind);
    EXPECT_EQ((*found)[i].text, (*expected)[i].text);
    EXPECT_TRUE(pdf::overlap((*found)[i].rects.at(0), (*expected)[i].rects.at(0)))
        << (*found)[i].text;
  }

  // A second reader, independent of the engine, must find a whole phrase, which also shows that
  // the words come out in order with spaces between them.
  auto pdftotext = testing::run_process({"pdftotext", searchable, "-"});
  EXPECT_NE(pdftotext.out.find("Employee SSN 123-45-6789 was recorded"), std::string::npos)
      << pdftotext.out;

  auto before = pdf::Document::open(files().scanned).value();
  auto after = pdf::Document::open(searchable).value();
  auto picture = pdf::render_page(before.load_page(0).value(), 612).value();
  auto layered = pdf::render_page(after.load_page(0).value(), 612).value();
  EXPECT_EQ(std::memcmp(picture.pixels.get(), layered.pixels.get(),
                        static_cast<std::size_t>(picture.stride) * picture.height),
            0);
}

TEST(OcrReading, OnlyPagesWithoutCharactersNeedReading) {
  auto blank = files().folder / "blank.pdf";
  testing::write_file(blank, testing::build_pdf({{}}));
  auto spaces = files().folder / "spaces.pdf";
  testing::write_file(spaces, testing::build_pdf({{.text = {{.text = "   "}}}}));
  auto stamped = files().folder / "stamped.pdf";
  testing::write_file(
      stamped, testing::build_pdf({{.text = {{.text = "ABC000123"}}, .full_page_image = true}}));

  // Spaces alone do not count as characters, so that page still needs reading. The stamped page
  // does not, even though a picture fills it, because its stamp is real text.
  struct Case {
    std::string path;
    bool needs;
  } cases[] = {
      {searchable_scan(), false}, {files().text, false},   {files().scanned, true},
      {blank.string(), true},     {spaces.string(), true}, {stamped.string(), false},
  };
  for (const Case& c : cases) {
    auto document = pdf::Document::open(c.path).value();
    auto page = document.load_page(0).value();
    EXPECT_EQ(needs_ocr(pdf::page_text(page).value()), c.needs) << c.path;
    EXPECT_EQ(page_needs_ocr(page).value(), c.needs) << c.path;
  }
}

TEST(OcrReading, ReadsFormFieldsAsThePageShowsThem) {
  // A field's value is drawn over the page, not part of its content.
  auto document = pdf::Document::open(testing::sample_files().form).value();
  auto words = ocr_page(document, 0, uncached());
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(texts(*words), (std::vector<std::string>{"FILLED", "VALUE"}));
}

TEST(OcrReading, ABlankPageReadsAsNoWords) {
  auto blank = files().folder / "blank-read.pdf";
  testing::write_file(blank, testing::build_pdf({{}}));
  auto document = pdf::Document::open(blank.string()).value();
  auto words = ocr_page(document, 0, uncached());
  ASSERT_TRUE(words) << words.error();
  EXPECT_TRUE(words->empty());
}

TEST(OcrReading, PagesOfExtremeSizesReadWithoutFailing) {
  // The largest page a PDF allows is read at a lower resolution rather than
  // as a gigapixel image; pages a few points wide give the recogniser almost
  // nothing to look at.
  struct Case {
    float width;
    float height;
  } cases[] = {{14400, 14400}, {100, 14400}, {3, 3}, {1, 1}};
  // At 300 dpi a side of 14400 points is 200 inches or 60000 pixels, so the square page would have
  // 3.6 billion pixels. A side of 1 point is only about 4 pixels.
  for (const Case& c : cases) {
    auto path = files().folder / "extreme.pdf";
    testing::write_file(
        path,
        testing::build_pdf({{.width = c.width, .height = c.height, .full_page_image = true}}));
    // The document is opened inside the loop and closed at the end of each round, before the next
    // round writes the same file again.
    auto document = pdf::Document::open(path.string()).value();
    auto words = ocr_page(document, 0, uncached());
    ASSERT_TRUE(words) << c.width << " x " << c.height << ": " << words.error();
    EXPECT_TRUE(words->empty()) << c.width << " x " << c.height;
  }
}

TEST(OcrReading, RefusesUnusableLanguagesResolutionsAndPages) {
  auto document = pdf::Document::open(files().scanned).value();
  // Each case has one unusable value and leaves the others good. "xx_none" has an allowed form but
  // no installed model and so gets another message; 49 is just below the lowest resolution; page 1
  // is the second page, as pages count from 0, and the scan has one.
  struct Case {
    std::string language;
    int dpi;
    int page;
    std::string error;
  } cases[] = {
      {"../../etc/passwd", 300, 0, "\"../../etc/passwd\" is not the name of a text recognition"},
      {"", 300, 0, "\"\" is not the name"},
      {"eng+", 300, 0, "\"eng+\" is not the name"},
      {"eng\nfra", 300, 0, "is not the name"},
      {"xx_none", 300, 0, "The text recognition model \"xx_none\" is not installed."},
      {"eng", 49, 0, "Pages are read at 50 to 1200 dpi, not 49."},
      {"eng", 100000, 0, "not 100000."},
      {"eng", 300, 1, "past the last page"},
  };
  for (const Case& c : cases) {
    OcrOptions options = uncached();
    options.language = c.language;
    options.dpi = c.dpi;
    std::uint64_t before = recognition_count();
    auto words = ocr_page(document, c.page, options);
    ASSERT_FALSE(words) << c.language << " " << c.dpi;
    EXPECT_NE(words.error().find(c.error), std::string::npos) << words.error();
    // An unchanged count shows that the refusal came before any recognition was run.
    EXPECT_EQ(recognition_count(), before);
  }
}

}  // namespace
}  // namespace qm::ocr
