/*
 * Checks the sample PDF from three sides: the command that writes it, where its lines sit on the
 * page, and what the detector finds in it. Positions are read back from the finished file through
 * the engine and compared with a reference PDF built by the test fixtures, so the sample's writer
 * is not measured by its own numbers. The helpers reduce a file to its repeatable bytes and a line
 * to the box of its first character.
 */
#include "pdf/sample_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "detect/scan.h"
#include "fixtures/pdf_writer.h"
#include "pdf/doc_info.h"
#include "pdf/page_text.h"

namespace qm::pdf {
namespace {

// The file's bytes without what the engine stamps afresh on every save: the
// creation time and the file identifier.
std::string read_content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string content = bytes.str();
  // For each marker the text is erased up to, but not including, the closing character: the
  // creation date ends at ")" and the identifier array at "]". A file without the marker keeps its
  // bytes as they are.
  for (const std::string marker : {"/CreationDate(", "/ID["}) {
    auto at = content.find(marker);
    if (at == std::string::npos) continue;
    auto end = content.find_first_of(")]", at);
    content.erase(at, end - at);
  }
  return content;
}

// The box of the first character of the line that begins with `start`.
std::optional<Rect> first_char_box(const std::string& path, int page_index,
                                   const std::string& start) {
  auto document = Document::open(path);
  if (!document) return std::nullopt;
  auto page = document->load_page(page_index);
  if (!page) return std::nullopt;
  auto text = page_text(*page);
  if (!text) return std::nullopt;
  // The offset found here is matched against each character's own offset. When the text is missing
  // the search gives npos, which no character of the page has, so the loop falls through to the
  // empty result.
  auto at = text->text.find(start);
  for (const TextChar& c : text->chars) {
    if (c.offset == at && c.has_box) return c.box;
  }
  return std::nullopt;
}

TEST(SampleDocument, TheCommandWritesOneFileAtOnePath) {
  commands::Dispatcher dispatcher(commands::command_table(), 2);
  auto first = testing::call(dispatcher, "sample_pdf");
  ASSERT_TRUE(first) << first.error();
  std::string path = std::get<Json>(*first).get<std::string>();
  EXPECT_EQ(path, sample_document_path().string());
  EXPECT_TRUE(path.ends_with("/Quillmarch sample.pdf"));
  std::string bytes = read_content(path);

  // The repeated call has to land on the same path with the same content, since the sample is
  // rewritten rather than numbered.
  auto second = testing::call(dispatcher, "sample_pdf");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(std::get<Json>(*second).get<std::string>(), path);
  EXPECT_EQ(read_content(path), bytes);
  int samples = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(sample_document_path().parent_path())) {
    // Matching on the start of the name also counts a numbered copy or a temporary file that
    // begins like the sample.
    samples += entry.path().filename().string().starts_with("Quillmarch sample") ? 1 : 0;
  }
  EXPECT_EQ(samples, 1) << "only the sample itself, no copies or leftovers";

  auto info = doc_info(path);
  ASSERT_TRUE(info) << info.error();
  ASSERT_EQ(info->pages.size(), 2u);
  EXPECT_EQ(to_compact(Json::array(
                {info->pages[0].w, info->pages[0].h, info->pages[1].w, info->pages[1].h})),
            "[612.0,792.0,792.0,612.0]");
  EXPECT_FALSE(info->scanned);
}

TEST(SampleDocument, LinesSitOnTheirSlots) {
  auto path = write_sample_document();
  ASSERT_TRUE(path) << path.error();
  // The same words in the same font drawn at a known baseline by another
  // writer give the same boxes only if the baselines agree.
  struct Case {
    int page;
    std::string line;
    float page_width, page_height, baseline;
  };
  const Case cases[] = {
      {0, "The employer's EIN is 12-3456789.", 612, 792, 434},
      {1, "Pay period ending 03/15/2026", 792, 612, 474},
      {0, "Claimant: Robin K. Hartwell", 612, 792, 632},
  };
  auto folder = testing::fresh_folder("sample-reference");
  for (const Case& c : cases) {
    // The same file name is written anew for each case, so both boxes have to be read before the
    // next round.
    auto reference = folder / "reference.pdf";
    testing::write_file(
        reference,
        testing::build_pdf({{.width = c.page_width,
                             .height = c.page_height,
                             .text = {{.x = 72, .y = c.baseline, .size = 12, .text = c.line}}}}));
    auto expected = first_char_box(reference.string(), 0, c.line);
    auto actual = first_char_box(*path, c.page, c.line);
    ASSERT_TRUE(expected && actual) << c.line;
    EXPECT_NEAR(actual->y, expected->y, 1e-4) << c.line;
    EXPECT_NEAR(actual->h, expected->h, 1e-4) << c.line;
    // Boxes give x as a fraction of the page width: 72 / 612 is about 0.118 and 72 / 792 about
    // 0.091. The tolerance of 0.002 is about 1.2 points on the narrower page, which leaves room
    // for a glyph whose box does not begin exactly at the text origin.
    EXPECT_NEAR(actual->x, 72 / c.page_width, 2e-3) << c.line;
  }
}

TEST(SampleDocument, EveryKindIsFoundAndThePrivilegedRemarkIsLeftAlone) {
  auto path = write_sample_document();
  ASSERT_TRUE(path) << path.error();
  std::vector<std::string> kinds = {"ssn", "email", "phone", "card",   "account",
                                    "ein", "dob",   "date",  "address"};
  auto hits = detect::scan(*path, kinds, {});
  ASSERT_TRUE(hits) << hits.error();
  auto remark = first_char_box(*path, 0, "Counsel notes");
  ASSERT_TRUE(remark);
  for (const std::string& kind : kinds) {
    EXPECT_TRUE(std::any_of(hits->begin(), hits->end(), [&](const auto& h) {
      return h.kind == kind;
    })) << kind;
  }
  for (const auto& hit : *hits) {
    for (const Rect& r : hit.rects) {
      // Two vertical spans overlap when each begins before the other ends. With the remark from
      // 0.50 to 0.52, a hit from 0.51 to 0.53 fails, while one from 0.52 to 0.54 only touches it
      // and passes. Horizontal position is left out, so a hit anywhere along the line counts.
      EXPECT_FALSE(r.y < remark->y + remark->h && remark->y < r.y + r.h)
          << hit.kind << " " << hit.text << " lies on the privileged remark's line";
    }
  }
}

}  // namespace
}  // namespace qm::pdf
