#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/hidden_text_pdfs.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/produced_file.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::HiddenConstruction;

// The digits of the hidden number, which no reader may find in the product.
constexpr const char* kDigits = "123-45-6789";

// What three other readers find in a file: poppler's and MuPDF's text, and
// every object of it decompressed.
struct Readings {
  std::string pdftotext;
  std::string mutool;
  std::string decompressed;
};

Readings read_with_other_tools(const std::string& pdf, const fs::path& folder) {
  Readings out;
  auto poppler = testing::run_process({"pdftotext", "-layout", pdf, "-"});
  EXPECT_EQ(poppler.exit_code, 0) << poppler.err;
  out.pdftotext = poppler.out;
  auto mupdf = testing::run_process({"mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf});
  EXPECT_EQ(mupdf.exit_code, 0) << mupdf.err;
  out.mutool = mupdf.out;
  fs::path expanded = folder / "expanded.pdf";
  auto qpdf = testing::run_process({"qpdf", "--qdf", "--object-streams=disable",
                                    "--decode-level=generalized", pdf, expanded.string()});
  EXPECT_TRUE(qpdf.exit_code == 0 || qpdf.exit_code == 3) << qpdf.err;
  out.decompressed = testing::read_file(expanded);
  EXPECT_FALSE(out.decompressed.empty());
  return out;
}

// Pixels darker than mid-grey inside the box, on the page as drawn.
int dark_pixels(const testing::ProducedPage& page, const testing::FractionBox& box) {
  const pdf::RgbImage& image = page.picture;
  int count = 0;
  int x0 = static_cast<int>(box.x * image.width),
      x1 = static_cast<int>((box.x + box.w) * image.width);
  int y0 = static_cast<int>(box.y * image.height);
  int y1 = static_cast<int>((box.y + box.h) * image.height);
  for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
      const std::uint8_t* p = image.at(x, y);
      if (p[0] + p[1] + p[2] < 3 * 128) ++count;
    }
  }
  return count;
}

enum class Boxes { None, OverItsInk, ElsewhereOnThePage };

struct Case {
  HiddenConstruction construction;
  Boxes boxes;
  const char* name;
};

class HiddenTextProduction : public ::testing::TestWithParam<Case> {};

TEST_P(HiddenTextProduction, LeavesNoHiddenTextForAnyReaderAndKeepsWhatShows) {
  const Case& c = GetParam();
  fs::path folder = testing::fresh_folder(std::string("hidden-production-") + c.name);
  auto fixture = testing::hidden_text_pdf(c.construction);
  fs::path source = folder / "hidden.pdf";
  testing::write_file(source, fixture.bytes);
  // Before: the file holds the number (poppler leaves out layers that are off).
  ASSERT_NE(read_with_other_tools(source.string(), folder).decompressed.find(kDigits),
            std::string::npos);

  Job job = testing::job_for({source.string()}, folder / "out");
  const testing::FractionBox& ink = fixture.ink;
  if (c.boxes == Boxes::OverItsInk) {
    job.docs[0].redactions = {
        {0, {{ink.x - 0.01f, ink.y - 0.01f, ink.w + 0.02f, ink.h + 0.02f}}, "PII"}};
  } else if (c.boxes == Boxes::ElsewhereOnThePage) {
    job.docs[0].redactions = {{0, {{0.6f, 0.05f, 0.2f, 0.02f}}, "PII"}};
  }
  auto report = testing::produce_job(job);
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->verification && report->verification->ok);

  const std::string& produced = report->files.at(0).output;
  Readings after = read_with_other_tools(produced, folder);
  EXPECT_EQ(after.pdftotext.find(kDigits), std::string::npos) << after.pdftotext;
  EXPECT_EQ(after.mutool.find(kDigits), std::string::npos) << after.mutool;
  EXPECT_EQ(after.decompressed.find(kDigits), std::string::npos);
  EXPECT_EQ(after.decompressed.find("Private figures"), std::string::npos);
  EXPECT_EQ(after.decompressed.find("/OCProperties"), std::string::npos);
  // The page shows nothing where the hidden text lies (a layer that is off
  // stays off, also on a page whose comment was flattened), and a Type 3
  // word's ink stays where the reviewer saw it (burned, when boxed).
  auto page = testing::read_produced_page(produced, 0, 2);
  ASSERT_TRUE(page);
  bool cells_boxed =
      c.boxes == Boxes::OverItsInk && c.construction != HiddenConstruction::Type3Offset;
  if (c.construction != HiddenConstruction::OutsideCrop && !cells_boxed) {
    EXPECT_EQ(dark_pixels(*page, fixture.cells), 0) << c.name;
  }
  if (c.construction == HiddenConstruction::Type3Offset) {
    EXPECT_GT(dark_pixels(*page, fixture.ink), 0) << c.name;
  }
  // The line the page shows is still there for every reader.
  EXPECT_NE(after.pdftotext.find(testing::kShownLine), std::string::npos) << after.pdftotext;
  EXPECT_NE(after.mutool.find(testing::kShownLine), std::string::npos) << after.mutool;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  const std::pair<HiddenConstruction, const char*> constructions[] = {
      {HiddenConstruction::OffLayer, "OffLayer"},
      {HiddenConstruction::ClippedAway, "ClippedAway"},
      {HiddenConstruction::OutsideCrop, "OutsideCrop"},
      {HiddenConstruction::Type3Offset, "Type3Offset"},
      {HiddenConstruction::PaintedOver, "PaintedOver"},
      {HiddenConstruction::OffLayerOnAnnotatedPage, "OffLayerOnAnnotatedPage"}};
  const std::pair<Boxes, const char*> boxes[] = {{Boxes::None, "Copied"},
                                                 {Boxes::OverItsInk, "BoxedOverItsInk"},
                                                 {Boxes::ElsewhereOnThePage, "BoxedElsewhere"}};
  static std::vector<std::string> names;
  names.reserve(18);
  for (auto [construction, construction_name] : constructions) {
    for (auto [box, box_name] : boxes) {
      names.push_back(std::string(construction_name) + box_name);
      out.push_back({construction, box, names.back().c_str()});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(EachConstructionWithAndWithoutBoxes, HiddenTextProduction,
                         ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Built to make the check costly or deep: each is still found, taken out
// of the copy (or the copy made a picture), and the production verified.
TEST(HiddenTextProduction, HostileConstructionsLeaveNoHiddenTextEither) {
  const std::pair<testing::HostileHidden, const char*> constructions[] = {
      {testing::HostileHidden::ThousandsOverlapping, "thousands"},
      {testing::HostileHidden::FormDrawingItself, "form-drawing-itself"}};
  for (auto [construction, name] : constructions) {
    fs::path folder = testing::fresh_folder(std::string("hidden-hostile-") + name);
    fs::path source = folder / "hostile.pdf";
    testing::write_file(source, testing::hostile_hidden_pdf(construction));
    auto report = testing::produce_job(testing::job_for({source.string()}, folder / "out"));
    ASSERT_TRUE(report) << name << ": " << report.error();
    ASSERT_TRUE(report->verification && report->verification->ok) << name;
    Readings after = read_with_other_tools(report->files.at(0).output, folder);
    EXPECT_EQ(after.pdftotext.find(kDigits), std::string::npos) << name;
    EXPECT_EQ(after.mutool.find(kDigits), std::string::npos) << name;
    EXPECT_EQ(after.decompressed.find(kDigits), std::string::npos) << name;
    EXPECT_NE(after.pdftotext.find(testing::kShownLine), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace qm::produce
