#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "pdf/document.h"
#include "pdf/page_text.h"
#include "pdf/words.h"
#include "produce/logs.h"
#include "produce/produced_file.h"
#include "produce/searchable_layer.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;

// A word and where it stands, in points from the top-left corner of the
// page as displayed.
struct Placed {
  std::string text;
  float x, y, w, h;
};

std::vector<Placed> engine_words(const std::string& pdf, int index = 0) {
  auto document = pdf::Document::open(pdf);
  EXPECT_TRUE(document) << document.error();
  if (!document) return {};
  auto page = document->load_page(index);
  auto text = pdf::page_text(page->handle(), pdf::ArtifactMarks::Read);
  EXPECT_TRUE(text) << text.error();
  std::vector<Placed> words;
  // Only the document's own words: labels and stamps are the program's.
  pdf::PageText own = *text;
  for (std::size_t i = 0; i < own.chars.size(); ++i) {
    if (!own.chars[i].artifact) continue;
    std::size_t end = i + 1 < own.chars.size() ? own.chars[i + 1].offset : own.text.size();
    for (std::size_t at = own.chars[i].offset; at < end; ++at) own.text[at] = ' ';
    own.chars[i].has_box = false;
  }
  for (const pdf::Word& word : pdf::split_words(own)) {
    words.push_back({word.text, word.rect.x * page->width(), word.rect.y * page->height(),
                     word.rect.w * page->width(), word.rect.h * page->height()});
  }
  return words;
}

// The words pdftotext finds on the first page, with their boxes.
std::vector<Placed> pdftotext_words(const std::string& pdf) {
  auto run = testing::run_process({"pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<Placed> words;
  static const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), word), end; it != end; ++it) {
    const auto& m = *it;
    float x0 = std::stof(m[1]), y0 = std::stof(m[2]), x1 = std::stof(m[3]), y1 = std::stof(m[4]);
    words.push_back({m[5], x0, y0, x1 - x0, y1 - y0});
  }
  return words;
}

std::vector<std::string> texts(const std::vector<Placed>& words) {
  std::vector<std::string> out;
  for (const Placed& word : words) out.push_back(word.text);
  return out;
}

// In reading order as displayed: by line, then from the left.
std::vector<Placed> by_position(std::vector<Placed> words) {
  std::ranges::sort(words, [](const Placed& a, const Placed& b) {
    float line_a = std::round(a.y + a.h / 2), line_b = std::round(b.y + b.h / 2);
    return line_a != line_b ? line_a < line_b : a.x < b.x;
  });
  return words;
}

// Each word of `kept` found in `found` where it stood: its left edge and
// width within a point, its line's middle within a point and a half. Words
// large or running sideways on a turned page, which an upright layer word
// only approximates, may be off by a twentieth of their size more.
void expect_at_their_places(const std::vector<Placed>& found, const std::vector<Placed>& kept,
                            const std::string& where) {
  auto found_sorted = by_position(found);
  auto kept_sorted = by_position(kept);
  ASSERT_EQ(texts(found_sorted), texts(kept_sorted)) << where;
  for (std::size_t i = 0; i < kept_sorted.size(); ++i) {
    const Placed& f = found_sorted[i];
    const Placed& k = kept_sorted[i];
    EXPECT_NEAR(f.x, k.x, 1.0f + 0.05f * k.w) << where << ": " << k.text;
    EXPECT_NEAR(f.w, k.w, 1.0f + 0.05f * k.w) << where << ": " << k.text;
    EXPECT_NEAR(f.y + f.h / 2, k.y + k.h / 2, 1.5f + 0.05f * k.h) << where << ": " << k.text;
  }
}

class SearchableRedaction : public ::testing::Test {
 protected:
  fs::path folder = testing::fresh_folder(
      std::string("searchable-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());

  std::string source(const std::string& name, const std::vector<PageSpec>& pages) {
    auto path = folder / name;
    testing::write_file(path, testing::build_pdf(pages));
    return path.string();
  }

  Outcome<state::Report> produce(const std::string& path, std::vector<Redaction> redactions,
                                 const std::string& out) {
    Job job = testing::job_for({path}, folder / out);
    job.docs[0].redactions = std::move(redactions);
    job.bates.enabled = true;
    // Some pages here repeat what they box on purpose, to show that the
    // flattened page keeps none of it.
    job.allow_unredacted_repeats = true;
    return testing::produce_job(job);
  }
};

// How a rotated page's text runs as the page is displayed.
enum class Reading { Upright, Sideways };

// Three lines, the middle one to be redacted. Upright text is drawn turned
// against the page's rotation, as a scanner or a landscape layout draws it;
// sideways text is drawn as on an unrotated page, so the rotation turns it.
PageSpec three_lines(int rotate, Reading reading) {
  struct Start {
    int turn;
    float x, y, dx, dy;  // the first line's start and the step to the next
  };
  Start start{0, 72, 700, 0, -50};
  if (reading == Reading::Upright) {
    const Start starts[] = {
        {0, 72, 700, 0, -50}, {1, 100, 72, 50, 0}, {2, 540, 100, 0, 50}, {3, 512, 720, -50, 0}};
    start = starts[rotate / 90];
  }
  PageSpec page{.rotate = rotate};
  const char* lines[] = {"Alpha bravo charlie", "Secret Name Here", "delta echo foxtrot"};
  for (int i = 0; i < 3; ++i) {
    page.text.push_back({.x = start.x + start.dx * i,
                         .y = start.y + start.dy * i,
                         .size = 14,
                         .text = lines[i],
                         .turn = start.turn});
  }
  return page;
}

// The box a reviewer would draw over the words of `line`, 2 points around them.
pdf::Rect box_over(const std::vector<Placed>& words, const std::string& first,
                   const std::string& last, float width, float height) {
  float x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  bool inside = false;
  for (const Placed& word : words) {
    inside = inside || word.text == first;
    if (!inside) continue;
    x0 = std::min(x0, word.x);
    y0 = std::min(y0, word.y);
    x1 = std::max(x1, word.x + word.w);
    y1 = std::max(y1, word.y + word.h);
    if (word.text == last) break;
  }
  return {(x0 - 2) / width, (y0 - 2) / height, (x1 - x0 + 4) / width, (y1 - y0 + 4) / height};
}

std::vector<Placed> without(const std::vector<Placed>& words, std::vector<std::string> gone) {
  std::vector<Placed> kept;
  for (const Placed& word : words) {
    if (std::ranges::find(gone, word.text) == gone.end()) kept.push_back(word);
  }
  return kept;
}

TEST_F(SearchableRedaction, KeepsEveryOtherWordAtItsPlaceAndNothingOfTheRedactedLine) {
  for (Reading reading : {Reading::Upright, Reading::Sideways}) {
    for (int rotate : {0, 90, 180, 270}) {
      if (reading == Reading::Sideways && rotate == 0) continue;
      std::string name = (reading == Reading::Upright ? "upright-" : "sideways-") +
                         std::to_string(rotate) + ".pdf";
      std::string path = source(name, {three_lines(rotate, reading)});
      auto before = engine_words(path);
      bool turned = rotate % 180 != 0;
      float width = turned ? 792 : 612, height = turned ? 612 : 792;
      auto report = produce(path, {{0, {box_over(before, "Secret", "Here", width, height)}, "PII"}},
                            "out-" + name);
      ASSERT_TRUE(report) << report.error();
      const std::string& produced = report->files.at(0).output;

      auto kept = without(before, {"Secret", "Name", "Here"});
      ASSERT_EQ(kept.size(), 6u) << name;
      expect_at_their_places(engine_words(produced), kept, name + ", our engine");
      // Another reader finds the same words, and besides them only the
      // program's label and stamp; where the source's text ran sideways,
      // it reads each word upright within the box the word had.
      auto produced_words = without(pdftotext_words(produced), {"PII", "DOC000001"});
      if (reading == Reading::Upright) {
        expect_at_their_places(produced_words, kept, name + ", pdftotext");
      } else {
        EXPECT_EQ(texts(by_position(produced_words)), texts(by_position(kept))) << name;
      }
      EXPECT_EQ(testing::read_bytes(report->redaction_log),
                std::string(kRedactionLogHeader) + "DOC000001," + name +
                    ",1,PII,Personal identifying information,,\n");
    }
  }
}

// A reader of the produced page must not find what the boxes hide, even
// where the source's text layer does not match its picture.
TEST_F(SearchableRedaction, APageWhoseRedactedTextAppearsElsewhereKeepsNoText) {
  struct Case {
    const char* what;
    std::vector<testing::TextRun> elsewhere;
    std::vector<std::string> kept;  // the words the produced page keeps
    TextLayer layer;
  };
  const Case cases[] = {
      // Invisible text over blank paper is hidden: it never joins the page's words.
      {"the same string drawn invisibly, offset from the picture",
       {{.x = 72, .y = 420, .size = 14, .text = "Maria Lopez", .invisible = true}},
       {"Other", "visible", "words"},
       TextLayer::Kept},
      {"printed again further down, in other case and spacing",
       {{.x = 72, .y = 420, .size = 10, .text = "signed by MARIA   lopez"}},
       {},
       TextLayer::StringElsewhere},
  };
  for (const Case& c : cases) {
    PageSpec page{.text = {{.x = 72, .y = 700, .size = 14, .text = "Maria Lopez"},
                           {.x = 72, .y = 600, .size = 14, .text = "Other visible words"}}};
    page.text.insert(page.text.end(), c.elsewhere.begin(), c.elsewhere.end());
    std::string path = source("elsewhere.pdf", {page});
    // The box over the name where the page shows it.
    pdf::Rect box{68.0f / 612, 86.0f / 792, 84.0f / 612, 22.0f / 792};
    auto report = produce(path, {{0, {box}, "PII"}}, c.what);
    ASSERT_TRUE(report) << c.what << ": " << report.error();
    const std::string& produced = report->files.at(0).output;

    EXPECT_EQ(texts(by_position(engine_words(produced))), c.kept) << c.what;
    EXPECT_EQ(texts(by_position(without(pdftotext_words(produced), {"PII", "DOC000001"}))), c.kept)
        << c.what;
    EXPECT_EQ(testing::read_bytes(report->redaction_log),
              std::string(kRedactionLogHeader) +
                  "DOC000001,elsewhere.pdf,1,PII,Personal identifying information," +
                  std::string(text_layer_note(c.layer)) + ",\n")
        << c.what;
  }
}

// A word that comes within a point of a box is partly redacted: it goes whole.
TEST_F(SearchableRedaction, AWordWithinAPointOfABoxGoesWhole) {
  // "left right" in Helvetica 14 from x = 72: "right" starts at 94.57.
  PageSpec page{.text = {{.x = 72, .y = 700, .size = 14, .text = "left right"}}};
  std::string path = source("near.pdf", {page});
  struct Case {
    float gap;  // points between the box's right edge and "right"
    std::vector<std::string> kept;
  };
  const Case cases[] = {{0.5f, {}}, {2.0f, {"right"}}};
  for (const Case& c : cases) {
    float right_edge = 94.57f - c.gap;
    pdf::Rect box{70.0f / 612, 86.0f / 792, (right_edge - 70) / 612, 22.0f / 792};
    auto report = produce(path, {{0, {box}, ""}}, "gap" + std::to_string(c.gap));
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(texts(engine_words(report->files.at(0).output)), c.kept) << c.gap;
  }
}

}  // namespace
}  // namespace qm::produce
