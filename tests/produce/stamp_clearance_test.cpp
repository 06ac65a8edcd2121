/*
 * Checks that a Bates number stamped at the bottom right of a page stays readable when the page
 * already has a footer there. Small PDFs are built with or without that footer and run through a
 * real production, and the output is then read back as pictures and character boxes. Three
 * behaviours are covered: the backing drawn behind the number, the report of pages whose own ink a
 * stamp would cover, and the option that shrinks the page clear of the stamps. The cover report is
 * asked of the source directly, with no production run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/produced_file.h"
#include "produce/stamp_cover.h"
#include "produce/stamp_layout.h"

namespace qm::produce {
namespace {

using testing::PageSpec;
using testing::ProducedPage;

// A form's page with its footer where a bottom-right stamp goes: the
// footer's last words end at the right margin, on the stamp's baseline.
PageSpec form_page() {
  // Here y counts up from the bottom edge, so 20 on a 792-point page is a baseline 772 points from
  // the top, the direction in which the boxes read back are measured.
  return PageSpec{.text = {{.x = 72, .y = 700, .size = 12, .text = "Body of the form"},
                           {.x = 30, .y = 20, .size = 9, .text = "DD FORM 293, FEB 2025"},
                           {.x = 480, .y = 20, .size = 9, .text = "Page 1 of 4 ooooooo"}}};
}

PageSpec blank_footer_page() {
  return PageSpec{.text = {{.x = 72, .y = 700, .size = 12, .text = "Body only"}}};
}

Bates bottom_right(std::string legend = "") {
  Bates bates;
  bates.enabled = true;
  bates.prefix = "DOC";
  bates.start = 1;
  bates.digits = 6;
  bates.position = "br";
  bates.size = 10;
  bates.margin = 18;
  bates.legend = std::move(legend);
  return bates;
}

// The name picks the folder as well as the file, so sources that must exist side by side need
// different names.
std::string write_source(const std::string& name, const std::vector<PageSpec>& pages) {
  auto path = testing::fresh_folder("clearance-" + name) / (name + ".pdf");
  testing::write_file(path, testing::build_pdf(pages));
  return path.string();
}

struct Options {
  bool backing = true;
  bool margin = false;
};

// The output path comes from the report, so callers need not know how the produced file is named.
// EXPECT is used because ASSERT cannot return from a function with a result; a failure yields
// nullopt, which callers must check.
std::optional<std::string> produce_source(const std::string& source, Options options,
                                          std::vector<Redaction> redactions = {}) {
  Job job = testing::job_for({source}, std::filesystem::path(source).parent_path() / "out");
  job.bates = bottom_right();
  job.stamp_backing = options.backing;
  job.stamp_margin = options.margin;
  job.docs[0].redactions = std::move(redactions);
  auto report = testing::produce_job(job);
  EXPECT_TRUE(report) << report.error();
  if (!report) return std::nullopt;
  return report->files.at(0).output;
}

// Needs at least one box, since it starts from the front element; callers assert that the word was
// found first.
pdf::Rect united(const std::vector<pdf::Rect>& boxes) {
  pdf::Rect all = boxes.front();
  for (const pdf::Rect& box : boxes) all = pdf::unite(all, box);
  return all;
}

// Pixels of the box (points, top-left origin) grown by `grow` that differ
// clearly between the two renders of the same size.
int differing_pixels(const ProducedPage& a, const ProducedPage& b, const pdf::Rect& box,
                     float grow) {
  // Scale and bounds come from `a` alone, so `b` must be rendered at the same size. At 4 pixels
  // per point, an edge at 100 grown by 0.5 starts at pixel 398.
  int scale = a.pixels_per_point;
  auto pixel_at = [&](float points) {
    return static_cast<int>(points * static_cast<float>(scale));
  };
  int differ = 0;
  for (int y = std::max(pixel_at(box.y - grow), 0);
       y < std::min(pixel_at(box.y + box.h + grow), a.picture.height); ++y) {
    for (int x = std::max(pixel_at(box.x - grow), 0);
         x < std::min(pixel_at(box.x + box.w + grow), a.picture.width); ++x) {
      const std::uint8_t* p = a.picture.at(x, y);
      const std::uint8_t* q = b.picture.at(x, y);
      for (int channel = 0; channel < 3; ++channel) {
        // Smaller channel differences are ignored, and the break counts a pixel once however many
        // of its channels differ.
        if (std::abs(int{p[channel]} - int{q[channel]}) > 96) {
          ++differ;
          break;
        }
      }
    }
  }
  return differ;
}

TEST(StampBacking, KeepsTheNumberLegibleOverTheFooterAndCanBeLeftOff) {
  std::string with_footer = write_source("footer", {form_page()});
  std::string without_footer = write_source("no-footer", {blank_footer_page()});
  for (bool backing : {true, false}) {
    auto produced = produce_source(with_footer, {.backing = backing});
    auto reference = produce_source(without_footer, {.backing = backing});
    ASSERT_TRUE(produced && reference);
    auto read = testing::read_produced_page(*produced, 0, 4);
    auto clean = testing::read_produced_page(*reference, 0, 4);
    ASSERT_TRUE(read && clean);
    auto label = testing::word_boxes(*read, "DOC000001");
    // One box per character: three for the prefix and six for the digits.
    ASSERT_EQ(label.size(), 9u) << read->text.text;
    // On its white backing the number looks as it does on a blank footer;
    // without it, the footer shows through.
    int differ = differing_pixels(*read, *clean, united(label), 0.5f);
    // Both pages are produced with the same backing setting, so only the footer can make them
    // differ: with backing no pixel may, without it at least one must.
    EXPECT_EQ(differ > 0, !backing) << "backing " << backing << ": " << differ << " pixels";
    if (!backing) continue;
    // Another reader takes the number from the page as it is printed.
    auto text = testing::run_process({"pdftotext", "-layout", *produced, "-"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.out.find("DOC000001"), std::string::npos) << text.out;
  }
}

TEST(StampCover, NamesThePagesWhoseOwnInkAStampWouldCover) {
  std::string source = write_source("cover", {form_page(), blank_footer_page(), form_page()});
  auto cover = stamp_cover(source, bottom_right("CONFIDENTIAL"), 1, false);
  ASSERT_TRUE(cover) << cover.error();
  // Page indexes count from zero; the blank-footer page, index 1, must be absent.
  EXPECT_EQ(cover->number, (std::vector<int>{0, 2}));
  // The legend at bottom left lies over "DD FORM 293".
  EXPECT_EQ(cover->legend, (std::vector<int>{0, 2}));
  // Shrunk clear of the band, nothing lies under the stamps.
  auto shrunk = stamp_cover(source, bottom_right("CONFIDENTIAL"), 1, true);
  ASSERT_TRUE(shrunk) << shrunk.error();
  EXPECT_TRUE(shrunk->number.empty() && shrunk->legend.empty());
  auto missing = stamp_cover(source + ".gone", bottom_right(), 1, false);
  EXPECT_FALSE(missing);
}

TEST(StampMargin, ShrinksThePageClearOfTheStampBand) {
  std::string source = write_source("margin", {form_page()});
  // The empty Redaction only marks the plain pass and is never put in the job. The other box spans
  // about 79 to 103 points from the top, over the body line, so the footer words looked for below
  // survive.
  for (Redaction redactions : {Redaction{}, Redaction{0, {{0.1f, 0.1f, 0.3f, 0.03f}}, "PII"}}) {
    bool redacted = !redactions.rects.empty();
    std::vector<Redaction> list;
    if (redacted) list.push_back(redactions);
    // A redacted page is checked for its boxes where they moved to.
    auto produced = produce_source(source, {.margin = true}, list);
    ASSERT_TRUE(produced) << "redacted " << redacted;
    auto read = testing::read_produced_page(*produced, 0, 2);
    ASSERT_TRUE(read);
    auto label = testing::word_boxes(*read, "DOC000001");
    ASSERT_FALSE(label.empty()) << read->text.text;
    float band_top = united(label).y - kBackingPadding;
    for (const char* word : {"FORM", "Page"}) {
      auto boxes = testing::word_boxes(*read, word);
      ASSERT_FALSE(boxes.empty()) << word << " in " << read->text.text;
      pdf::Rect box = united(boxes);
      // y grows downward, so a word clears the band when its bottom edge is less than the band's
      // top.
      EXPECT_LT(box.y + box.h, band_top) << word << ", redacted " << redacted;
    }
  }
}

}  // namespace
}  // namespace qm::produce
