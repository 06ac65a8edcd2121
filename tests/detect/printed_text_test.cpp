// What form fields and annotations print is found, clicked and burned like
// the page's own text; what they do not print is none of these.

#include <gtest/gtest.h>

#include <algorithm>

#include "detect/scan.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "pdf/page_commands.h"
#include "produce/produced_file.h"

namespace qm::detect {
namespace {

namespace fs = std::filesystem;
using testing::Annotation;
using testing::AnnotationKind;
using testing::PageSpec;
using testing::PdfBox;

constexpr PdfBox kTextFieldBox{72, 600, 300, 624};
constexpr PdfBox kComboBox{72, 540, 300, 564};
constexpr PdfBox kFreeTextBox{72, 480, 300, 504};

// A filled application: its own text, an SSN in a text field, an e-mail in
// a combo box and a phone number in a comment.
PageSpec filled_form(int rotate = 0) {
  PageSpec page{.rotate = rotate};
  page.text = {{.x = 72, .y = 700, .size = 14, .text = "Benefits application"}};
  page.annotations = {
      {.kind = AnnotationKind::TextField, .box = kTextFieldBox, .value = "SSN 123-45-6789"},
      {.kind = AnnotationKind::ComboBox, .box = kComboBox, .value = "mara.lopez@example.org"},
      {.kind = AnnotationKind::FreeText, .box = kFreeTextBox, .value = "Call (212) 555-0142"},
  };
  return page;
}

// The annotation box as a fraction of the page as displayed, for the
// rotations the fixtures use.
pdf::Rect displayed(const PdfBox& box, int rotate) {
  constexpr float kWidth = 612, kHeight = 792;
  float w = box.x1 - box.x0, h = box.y1 - box.y0;
  switch (rotate) {
    case 90:  // the page's left edge is shown at the top
      return {box.y0 / kHeight, box.x0 / kWidth, h / kHeight, w / kWidth};
    case 180:
      return {(kWidth - box.x1) / kWidth, box.y0 / kHeight, w / kWidth, h / kHeight};
    case 270:  // its right edge at the top
      return {(kHeight - box.y1) / kHeight, (kWidth - box.x1) / kWidth, h / kHeight, w / kWidth};
    default:
      break;
  }
  return {box.x0 / kWidth, (kHeight - box.y1) / kHeight, w / kWidth, h / kHeight};
}

bool inside(const pdf::Rect& inner, const pdf::Rect& outer) {
  constexpr float kSlack = 0.002f;
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.w <= outer.x + outer.w + kSlack &&
         inner.y + inner.h <= outer.y + outer.h + kSlack && inner.w > 0 && inner.h > 0;
}

// A page's text as another reader finds it in the produced file.
std::string pdftotext(const std::string& pdf) {
  auto run = testing::run_process({"pdftotext", pdf, "-"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

class PrintedText : public ::testing::Test {
 protected:
  fs::path folder = testing::fresh_folder(
      std::string("printed-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());

  std::string source(const std::string& name, const std::vector<PageSpec>& pages) {
    auto path = folder / name;
    testing::write_file(path, testing::build_pdf(pages));
    return path.string();
  }
};

std::vector<std::string> word_texts(const std::string& path) {
  auto words = pdf::page_words(path, 0);
  EXPECT_TRUE(words) << words.error();
  std::vector<std::string> out;
  if (words) {
    for (const pdf::Word& word : *words) out.push_back(word.text);
  }
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::ranges::find(list, item) != list.end();
}

TEST_F(PrintedText, FieldAndCommentValuesAreFoundWhereTheyAreDrawn) {
  struct Expected {
    const char* kind;
    const char* text;
    PdfBox box;
  };
  const Expected expected[] = {{"ssn", "123-45-6789", kTextFieldBox},
                               {"email", "mara.lopez@example.org", kComboBox},
                               {"phone", "(212) 555-0142", kFreeTextBox}};
  for (int rotate : {0, 90, 180, 270}) {
    std::string path = source("form-" + std::to_string(rotate) + ".pdf", {filled_form(rotate)});
    auto hits = scan(path, {"ssn", "email", "phone"}, {});
    ASSERT_TRUE(hits) << hits.error();
    ASSERT_EQ(hits->size(), 3u) << "rotated " << rotate;
    for (const Expected& e : expected) {
      auto hit = std::ranges::find_if(*hits, [&](const Hit& h) { return h.kind == e.kind; });
      ASSERT_NE(hit, hits->end()) << e.kind << ", rotated " << rotate;
      EXPECT_EQ(hit->text, e.text);
      // On a page turned a quarter the value runs down the page: a
      // rectangle a character, each within the field.
      if (rotate % 180 == 0) {
        EXPECT_EQ(hit->rects.size(), 1u) << e.kind;
      }
      ASSERT_FALSE(hit->rects.empty()) << e.kind;
      for (const pdf::Rect& r : hit->rects) {
        EXPECT_TRUE(inside(r, displayed(e.box, rotate)))
            << e.kind << ", rotated " << rotate << ": " << r.x << " " << r.y << " " << r.w << " "
            << r.h;
      }
    }

    auto words = word_texts(path);
    for (const char* word : {"Benefits", "123-45-6789", "mara.lopez@example.org", "555-0142"}) {
      EXPECT_TRUE(has(words, word)) << word << ", rotated " << rotate;
    }
  }
}

TEST_F(PrintedText, TermsMatchFieldValuesToo) {
  std::string path = source("terms.pdf", {filled_form()});
  auto hits = scan(path, {}, {"mara.lopez"});
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ(hits->at(0).kind, "term");
  EXPECT_TRUE(inside(hits->at(0).rects.at(0), displayed(kComboBox, 0)));
}

// A field filled over a black highlight the page draws: the value prints
// black on black, as unreadable as covered page text and as readable to
// anyone who selects it.
TEST_F(PrintedText, AFieldValueOnABlackHighlightIsCovered) {
  PageSpec page{.text = {{.x = 72, .y = 700, .size = 14, .text = "Visible words"}}};
  page.boxes = {{.box = kTextFieldBox, .drawn = testing::Drawn::BeforeText}};
  page.annotations = {
      {.kind = AnnotationKind::TextField, .box = kTextFieldBox, .value = "Maria Lopez"}};
  auto hits = scan(source("highlighted.pdf", {page}), {"covered"}, {});
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ(hits->at(0).text, "Maria Lopez");
  EXPECT_TRUE(inside(hits->at(0).rects.at(0), displayed(kTextFieldBox, 0)));
}

// A field saved without an appearance, in a form that asks viewers to
// build them: the viewer shows its value, so the production prints it and
// the scan finds it.
TEST_F(PrintedText, AFieldLeftForTheViewerToDrawIsPrintedAndFound) {
  PageSpec page = filled_form();
  page.annotations[0].without_appearance = true;
  std::string path = source("need-appearances.pdf", {page});
  auto hits = scan(path, {"ssn"}, {});
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ(hits->at(0).text, "123-45-6789");
  EXPECT_TRUE(inside(hits->at(0).rects.at(0), displayed(kTextFieldBox, 0)));

  auto report = testing::produce_job(testing::job_for({path}, folder / "out"));
  ASSERT_TRUE(report) << report.error();
  EXPECT_NE(pdftotext(report->files.at(0).output).find("123-45-6789"), std::string::npos);
}

// A black square comment laid over a name prints over it, as a box drawn
// on the page would: the name is covered text.
TEST_F(PrintedText, ANameUnderABlackSquareCommentIsCovered) {
  PageSpec page{.text = {{.x = 72, .y = 700, .size = 14, .text = "Witness Maria Lopez"},
                         {.x = 72, .y = 650, .size = 14, .text = "Visible words"}}};
  page.annotations = {
      {.kind = AnnotationKind::BlackSquare, .box = {122, 694, 206, 714}, .value = ""}};
  auto hits = scan(source("square.pdf", {page}), {"covered"}, {});
  ASSERT_TRUE(hits) << hits.error();
  std::vector<std::string> found;
  for (const Hit& hit : *hits) found.push_back(hit.text);
  EXPECT_EQ(found, std::vector<std::string>{"Maria Lopez"});
}

// What printing does not draw is not on the produced page, so it is no word.
TEST_F(PrintedText, WhatDoesNotPrintIsNoWord) {
  struct Case {
    const char* what;
    Annotation annotation;
    const char* absent;
  };
  const Case cases[] = {
      {"a hidden comment",
       {.kind = AnnotationKind::FreeText,
        .box = kFreeTextBox,
        .value = "Hidden 987-65-4321",
        .flags = testing::kAnnotationHidden},
       "987-65-4321"},
      {"a comment shown but not printed",
       {.kind = AnnotationKind::FreeText,
        .box = kFreeTextBox,
        .value = "Screen 987-65-4321",
        .flags = 0},
       "987-65-4321"},
      {"a sticky note's pop-up text",
       {.kind = AnnotationKind::StickyNote,
        .box = {400, 700, 420, 720},
        .value = "Note 987-65-4321"},
       "987-65-4321"},
      {"a ticked checkbox's export value",
       {.kind = AnnotationKind::Checkbox, .box = {72, 400, 90, 418}, .value = "Married"},
       "Married"},
  };
  for (const Case& c : cases) {
    PageSpec page{.text = {{.x = 72, .y = 700, .size = 14, .text = "Visible words"}}};
    page.annotations = {c.annotation};
    std::string path = source("absent.pdf", {page});
    auto words = word_texts(path);
    EXPECT_TRUE(has(words, "Visible")) << c.what;
    EXPECT_FALSE(has(words, c.absent)) << c.what;
    auto hits = scan(path, {"ssn"}, {c.absent});
    ASSERT_TRUE(hits) << c.what << ": " << hits.error();
    EXPECT_TRUE(hits->empty()) << c.what << ": " << (hits->empty() ? "" : hits->at(0).text);
  }
}

// A scan with a filled field: the recogniser reads the picture, and the
// field's value is text besides.
TEST_F(PrintedText, AScannedPageWithAFilledFieldGetsBoth) {
  PageSpec page{.full_page_image = true};
  page.annotations = {
      {.kind = AnnotationKind::TextField, .box = kTextFieldBox, .value = "SSN 123-45-6789"}};
  ScanRequest request;
  request.path = source("scan-with-field.pdf", {page});
  request.kinds = {"ssn"};
  int read = 0;
  auto hits = scan(request, [&](const ocr::ReadingProgress&) { ++read; });
  ASSERT_TRUE(hits) << hits.error();
  EXPECT_EQ(read, 1);
  std::vector<std::string> found;
  for (const Hit& hit : *hits) found.push_back(hit.text);
  EXPECT_EQ(found, std::vector<std::string>{"123-45-6789"});
}

// Every byte of the file's objects, streams uncompressed, so that a string
// anywhere in it shows.
std::string uncompressed(const std::string& pdf, const fs::path& folder) {
  auto out = folder / "uncompressed.pdf";
  auto run = testing::run_process({"qpdf", "--qdf", "--object-streams=disable", pdf, out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return testing::read_bytes(out);
}

TEST_F(PrintedText, RedactedHitsInFieldsAreBurnedAndTheRestOfThePageStays) {
  PageSpec page = filled_form();
  page.annotations.push_back({.kind = AnnotationKind::FreeText,
                              .box = {72, 300, 300, 324},
                              .value = "Hidden 987-65-4321",
                              .flags = testing::kAnnotationHidden});
  page.annotations.push_back(
      {.kind = AnnotationKind::StickyNote, .box = {400, 700, 420, 720}, .value = "Popup secret"});
  // The same page twice: the first redacted, the second produced as it is,
  // its repeats of the redacted values left there on purpose.
  std::string path = source("form.pdf", {page, page});
  auto hits = scan(path, {"ssn", "email", "phone"}, {});
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 6u);

  produce::Job job = testing::job_for({path}, folder / "out");
  for (const Hit& hit : *hits) {
    if (hit.page == 0) job.docs[0].redactions.push_back({hit.page, hit.rects, "PII"});
  }
  job.allow_unredacted_repeats = true;  // the second page keeps them by choice
  auto report = testing::produce_job(job);
  ASSERT_TRUE(report) << report.error();
  const std::string& produced = report->files.at(0).output;

  std::string all_text = pdftotext(produced);
  auto first_page = testing::run_process({"pdftotext", "-f", "1", "-l", "1", produced, "-"}).out;
  for (const char* gone : {"123-45-6789", "mara.lopez", "555-0142"}) {
    EXPECT_EQ(first_page.find(gone), std::string::npos) << gone;
  }
  // The redacted page keeps its words clear of the boxes as searchable text.
  EXPECT_NE(first_page.find("Benefits application"), std::string::npos) << first_page;
  EXPECT_NE(first_page.find("Call"), std::string::npos) << first_page;
  // The page left alone prints its fields.
  EXPECT_NE(all_text.find("123-45-6789"), std::string::npos) << all_text;
  EXPECT_NE(all_text.find("(212) 555-0142"), std::string::npos) << all_text;

  std::string bytes = uncompressed(produced, folder);
  for (const char* never : {"987-65-4321", "Popup secret"}) {
    EXPECT_EQ(bytes.find(never), std::string::npos) << never;
  }
}

// A hostile appearance: one that draws itself without end is read once,
// not followed for ever.
TEST_F(PrintedText, AnAppearanceThatDrawsItselfIsReadOnce) {
  PageSpec page = filled_form();
  for (Annotation& annotation : page.annotations) annotation.draws_itself = true;
  std::string path = source("loop.pdf", {page});
  auto hits = scan(path, {"ssn", "email", "phone"}, {});
  ASSERT_TRUE(hits) << hits.error();
  std::vector<std::string> found;
  for (const Hit& hit : *hits) found.push_back(hit.kind + ":" + hit.text);
  EXPECT_EQ(found, (std::vector<std::string>{"ssn:123-45-6789", "email:mara.lopez@example.org",
                                             "phone:(212) 555-0142"}));
}

}  // namespace
}  // namespace qm::detect
