/*
 * Scans small PDFs whose number is hidden by one construction apiece, and checks that it comes
 * back as a hidden hit while the page's readable words leave it out. The parameterised test runs
 * the whole path from a file on disk to hits and words. The run test skips the PDF and calls
 * hidden_text_hits on a page built by hand.
 */
#include "detect/hidden_hits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/hidden_text_pdfs.h"
#include "fixtures/pdf_writer.h"
#include "ocr/page_reading.h"

namespace qm::detect {
namespace {

using testing::HiddenConstruction;

std::string fixture_file(HiddenConstruction construction, const std::string& name) {
  auto path = testing::fresh_folder("hidden-hits") / (name + ".pdf");
  testing::write_file(path, testing::hidden_text_pdf(construction).bytes);
  return path.string();
}

// The name serves as both PDF file name and test name suffix, so it must be unique and made of
// characters gtest accepts.
struct Case {
  HiddenConstruction construction;
  const char* name;
};

class HiddenHits : public ::testing::TestWithParam<Case> {};

// The scan reports the hidden number as hidden text, at its cells, and as
// nothing else: the reviewer sees no number there. The line that shows is
// no hidden text, and still the page's words.
TEST_P(HiddenHits, TheScanReportsHiddenTextAtItsCellsAndNothingElseOfIt) {
  // Built a second time for its cells, since fixture_file hands back just the path; both calls
  // must lay the page out alike.
  auto fixture = testing::hidden_text_pdf(GetParam().construction);
  std::string path = fixture_file(GetParam().construction, GetParam().name);
  // Asking for "ssn" as well lets the exact list below show that the hidden number is not reported
  // a second time under that kind.
  auto hits = scan(path, {"ssn", "hidden"}, {"summary"});
  ASSERT_TRUE(hits) << hits.error();
  std::vector<std::string> found;
  for (const Hit& hit : *hits) found.push_back(hit.kind + ":" + hit.text);
  EXPECT_EQ(found, (std::vector<std::string>{std::string("hidden:") + testing::kHiddenSsn,
                                             "term:summary"}));
  for (const Hit& hit : *hits) {
    if (hit.kind != kHiddenKind) continue;
    ASSERT_EQ(hit.rects.size(), 1u);
    const pdf::Rect& r = hit.rects[0];
    // Left edge and vertical centre are compared, not the size, so a box taller than the cell
    // still passes if it is centred on it.
    EXPECT_NEAR(r.x, fixture.cells.x, 0.01f);
    EXPECT_NEAR(r.y + r.h / 2, fixture.cells.y + fixture.cells.h / 2, 0.02f);
  }

  auto words = ocr::page_words(path, 0, {});
  ASSERT_TRUE(words) << words.error();
  std::string shown;
  for (const pdf::Word& word : *words) shown += (shown.empty() ? "" : " ") + word.text;
  EXPECT_EQ(shown, testing::kShownLine);
}

INSTANTIATE_TEST_SUITE_P(EachConstruction, HiddenHits,
                         ::testing::Values(Case{HiddenConstruction::OffLayer, "OffLayer"},
                                           Case{HiddenConstruction::ClippedAway, "ClippedAway"},
                                           Case{HiddenConstruction::OutsideCrop, "OutsideCrop"},
                                           Case{HiddenConstruction::Type3Offset, "Type3Offset"},
                                           Case{HiddenConstruction::PaintedOver, "PaintedOver"},
                                           Case{HiddenConstruction::OffLayerOnAnnotatedPage,
                                                "OffLayerOnAnnotatedPage"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HiddenHits, NotAskedForHiddenTextIsNotReported) {
  std::string path = fixture_file(HiddenConstruction::OffLayer, "not-asked");
  auto hits = scan(path, {"ssn"}, {});
  ASSERT_TRUE(hits) << hits.error();
  EXPECT_TRUE(hits->empty());
}

TEST(HiddenHitRuns, RunsBreakAtShownCharactersAndSpanWhiteSpace) {
  // "ab cd ef": a, b, c hidden; d shown; e, f hidden.
  pdf::PageText text;
  text.text = "ab cd ef";
  // One flag per character. Both spaces are false, yet the first run crosses the one at index 2
  // because hidden letters stand on either side; the one at index 5 follows the shown d, so the
  // second run starts at e.
  const std::vector<bool> hidden = {true, true, false, true, false, false, true, true};
  for (std::size_t i = 0; i < text.text.size(); ++i) {
    bool space = text.text[i] == ' ';
    text.chars.push_back({i,
                          !space,
                          {0.1f * static_cast<float>(i), 0.5f, 0.05f, 0.02f},
                          static_cast<int>(i),
                          false});
  }
  auto hits = hidden_text_hits(text, hidden, 3);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].text, "ab c");
  EXPECT_EQ(hits[1].text, "ef");
  EXPECT_EQ(hits[1].page, 3);
}

}  // namespace
}  // namespace qm::detect
