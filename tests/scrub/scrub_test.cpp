#include "scrub/scrub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/produced_file.h"
#include "scrub/hidden_data_fixture.h"

namespace qm::scrub {
namespace {

using testing::ObjectLayout;

std::string layout_name(const ::testing::TestParamInfo<ObjectLayout>& info) {
  return info.param == ObjectLayout::ObjectStreams ? "ObjectStreams" : "CrossReferenceTable";
}

bool reports_key(const HiddenData& found, const std::string& key) {
  return std::ranges::any_of(found.keys, [&](const Finding& f) { return f.what == key; });
}

bool reports_string(const HiddenData& found, const std::string& text) {
  return std::ranges::any_of(found.strings, [&](const Finding& f) { return f.what == text; });
}

std::string listing(const HiddenData& found) {
  std::string text;
  for (const Finding& f : found.keys) text += f.object + " " + f.what + "\n";
  for (const Finding& f : found.strings) text += f.object + " holds \"" + f.what + "\"\n";
  return text;
}

std::string saved(const std::string& name, const std::string& bytes) {
  auto path = testing::fresh_folder("scrub-" + name) / (name + ".pdf");
  testing::write_file(path, bytes);
  return path.string();
}

// Page `index_after` of `after` renders to the same pixels at 72 dpi
// through the engine, and gives the same text, as page `index_before` of
// `before`.
void expect_same_page(const std::string& before, int index_before, const std::string& after,
                      int index_after) {
  SCOPED_TRACE("page " + std::to_string(index_after + 1));
  auto original = testing::read_produced_page(before, index_before);
  auto scrubbed = testing::read_produced_page(after, index_after);
  ASSERT_TRUE(original && scrubbed);
  EXPECT_EQ(scrubbed->text.text, original->text.text);
  const pdf::RgbImage& a = original->picture;
  const pdf::RgbImage& b = scrubbed->picture;
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// Every page of `after` looks and reads as the same page of `before`.
void expect_same_pages(const std::string& before, const std::string& after, int pages) {
  for (int index = 0; index < pages; ++index) expect_same_page(before, index, after, index);
  EXPECT_FALSE(testing::read_produced_page(after, pages)) << "the scrub added a page";
}

// The keys the fixture plants, one or more of each; the producer and the
// other information entries are the foreign document information.
const std::vector<std::string> kPlantedKeys = {"/Metadata",
                                               "/PieceInfo",
                                               "/LastModified",
                                               "/PTEX.FileName",
                                               "/PTEX.PageNumber",
                                               "/PTEX.InfoDict",
                                               "/Thumb",
                                               "/AA",
                                               "/OpenAction",
                                               "/JS",
                                               "/JavaScript",
                                               "/EmbeddedFiles",
                                               "/EF",
                                               "/FS",
                                               "/A",
                                               "/Next",
                                               "/Author",
                                               "/Creator",
                                               "/Title",
                                               "/Producer",
                                               "/CreationDate"};

class ScrubOfHiddenData : public ::testing::TestWithParam<ObjectLayout> {
 protected:
  void SetUp() override {
    source_ = testing::pdf_with_hidden_data(GetParam());
    auto scrubbed = scrub_pdf(source_);
    ASSERT_TRUE(scrubbed) << scrubbed.error();
    scrubbed_ = std::move(*scrubbed);
  }
  std::string source_;
  std::string scrubbed_;
};

INSTANTIATE_TEST_SUITE_P(Layouts, ScrubOfHiddenData,
                         ::testing::Values(ObjectLayout::CrossReferenceTable,
                                           ObjectLayout::ObjectStreams),
                         layout_name);

TEST_P(ScrubOfHiddenData, LeavesNoneOfItsKeysOrStrings) {
  auto before = find_hidden_data(source_, testing::planted_strings());
  ASSERT_TRUE(before) << before.error();
  // The check sees everything that was planted, so its silence afterwards means something.
  for (const std::string& key : kPlantedKeys) EXPECT_TRUE(reports_key(*before, key)) << key;
  for (const std::string& text : testing::planted_strings()) {
    EXPECT_TRUE(reports_string(*before, text)) << text;
  }

  auto after = find_hidden_data(scrubbed_, testing::planted_strings());
  ASSERT_TRUE(after) << after.error();
  EXPECT_TRUE(after->empty()) << listing(*after);
}

// A second opinion from the qpdf command, which lists every object of the
// file (reachable or not) with its keys and strings.
TEST_P(ScrubOfHiddenData, TheQpdfCommandFindsNoneOfItAndChecksTheFile) {
  auto json_of = [](const std::string& path) {
    auto run = testing::run_process({"qpdf", "--json", path});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.out;
  };
  std::string before = json_of(saved("planted", source_));
  std::string scrubbed_path = saved("scrubbed", scrubbed_);
  std::string after = json_of(scrubbed_path);
  for (const std::string& key : kPlantedKeys) {
    std::string quoted = "\"" + key + "\"";
    EXPECT_NE(before.find(quoted), std::string::npos) << key;
    // A link's web address stays; "/JavaScript" is also how the listing
    // names what a script action does, so no script stays unseen.
    if (key == "/A") continue;
    EXPECT_EQ(after.find(quoted), std::string::npos) << key;
  }
  // Stream data is not part of the listing; the strings in objects are.
  for (const char* text : {testing::kFigureAuthor, testing::kFigureFile, testing::kAttachmentName,
                           testing::kScript, testing::kOrphanText}) {
    EXPECT_NE(before.find(text), std::string::npos) << text;
    EXPECT_EQ(after.find(text), std::string::npos) << text;
  }

  auto check = testing::run_process({"qpdf", "--check", scrubbed_path});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

TEST_P(ScrubOfHiddenData, PagesLookAndReadAsBefore) {
  std::string before = saved("planted-pages", source_);
  std::string after = saved("scrubbed-pages", scrubbed_);
  // What must survive is really there: the title, the figure's caption
  // and its blue band, the attachment's red icon.
  auto first = testing::read_produced_page(before, 0);
  auto second = testing::read_produced_page(before, 1);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->text.text.find(testing::kPrintedTitle), std::string::npos);
  EXPECT_NE(first->text.text.find("Figure one"), std::string::npos);
  const std::uint8_t* band = first->picture.at(80, 792 - 510);
  EXPECT_LT(band[0], 100);
  EXPECT_GT(band[2], 150);
  const std::uint8_t* icon = second->picture.at(82, 792 - 610);
  EXPECT_GT(icon[0], 200);
  EXPECT_LT(icon[1], 60);

  expect_same_pages(before, after, 2);
}

// Parts joined into one document keep every page in order, looking and
// reading as before, and none of the hidden data; the result is sound and
// the same every time.
TEST_P(ScrubOfHiddenData, JoinedPartsKeepTheirPagesAndNoneOfIt) {
  const std::vector<std::string> parts{source_, scrubbed_};
  auto joined = join_and_scrub(parts);
  ASSERT_TRUE(joined) << joined.error();
  auto found = find_hidden_data(*joined, testing::planted_strings());
  ASSERT_TRUE(found) << found.error();
  EXPECT_TRUE(found->empty()) << listing(*found);
  EXPECT_TRUE(joined->starts_with("%PDF-1.7")) << joined->substr(0, 8);

  std::string planted = saved("planted-parts", source_);
  std::string path = saved("joined", *joined);
  for (int index = 0; index < 4; ++index) expect_same_page(planted, index % 2, path, index);
  EXPECT_FALSE(testing::read_produced_page(path, 4)) << "the join added a page";
  auto check = testing::run_process({"qpdf", "--check", path});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;

  auto again = join_and_scrub(parts);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *joined);
}

TEST_P(ScrubOfHiddenData, TheSameInputGivesTheSameBytes) {
  auto again = scrub_pdf(source_);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, scrubbed_);
  // A scrubbed file has nothing left to remove, and its identifier is a
  // digest of its content, so scrubbing it changes nothing.
  auto twice = scrub_pdf(scrubbed_);
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, scrubbed_);
}

// What remains of the document information: only the engine's own producer.
std::string info_after_scrub(const std::string& pdf) {
  auto scrubbed = scrub_pdf(pdf);
  if (!scrubbed) return "failed: " + scrubbed.error();
  QPDF read;
  read.processMemoryFile("scrubbed", scrubbed->data(), scrubbed->size());
  return read.getTrailer().getKey("/Info").unparseResolved();
}

TEST(ScrubOfDocumentInformation, KeepsOnlyOurOwnProducer) {
  struct Case {
    const char* name;
    const char* info;  // the trailer's /Info, or nothing
    const char* kept;
  };
  const Case cases[] = {
      {"the engine's entries", "<< /Producer (PDFium) /Creator (PDFium) /CreationDate (D:2026) >>",
       "<< /Producer (PDFium) >>"},
      {"our producer in UTF-16", "<< /Producer <FEFF00500044004600690075006D> >>",
       "<< /Producer (PDFium) >>"},
      {"a foreign producer", "<< /Producer (Microsoft Word) /Author (A. Person) >>", "null"},
      {"a look-alike producer", "<< /Producer (PDFium + secret) >>", "null"},
      {"no producer", "<< /Title (Draft) >>", "null"},
      {"no information at all", nullptr, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = testing::small_pdf([&](QPDF& document) {
      if (c.info == nullptr) return;
      document.getTrailer().replaceKey(
          "/Info", document.makeIndirectObject(testing::object_in(document, c.info)));
    });
    EXPECT_EQ(info_after_scrub(pdf), c.kept);
  }
}

TEST(ScrubOfDocumentInformation, TheCatalogueNamedAsInformationKeepsItsPages) {
  std::string pdf = testing::small_pdf(
      [](QPDF& document) { document.getTrailer().replaceKey("/Info", document.getRoot()); });
  auto scrubbed = scrub_pdf(pdf);
  ASSERT_TRUE(scrubbed) << scrubbed.error();
  EXPECT_EQ(info_after_scrub(pdf), "null");
  expect_same_pages(saved("catalogue-info", pdf), saved("catalogue-info-scrubbed", *scrubbed), 1);
}

// What the production pipeline hands over: a file the engine wrote, with
// forms and comments already drawn into the page.
std::string produced_from(const std::string& name, const std::vector<testing::PageSpec>& pages) {
  auto folder = testing::fresh_folder("scrub-produced-" + name);
  auto source = folder / "source.pdf";
  testing::write_file(source, testing::build_pdf(pages));
  auto report = testing::produce_job(testing::job_for({source.string()}, folder / "out"));
  EXPECT_TRUE(report) << report.error();
  if (!report) return {};
  return testing::read_bytes(report->files.at(0).output);
}

const std::vector<testing::PageSpec> kPlainPages = {
    {.text = {{.x = 72, .y = 700, .text = "A plain first page"}},
     .note = testing::PdfBox{400, 600, 440, 640},
     .field = testing::FormField{{72, 500, 300, 530}, "Filled value"}},
    {.width = 792, .height = 612, .text = {{.x = 72, .y = 500, .text = "A landscape page"}}},
    {.rotate = 90, .text = {{.x = 72, .y = 600, .text = "A rotated page"}}},
};

TEST(ScrubOfProducedFiles, AFileWithoutHiddenDataStaysSoundAndDoesNotGrow) {
  std::string produced = produced_from("plain", kPlainPages);
  ASSERT_FALSE(produced.empty());
  auto scrubbed = scrub_pdf(produced);
  ASSERT_TRUE(scrubbed) << scrubbed.error();

  EXPECT_LE(scrubbed->size(), produced.size());
  std::string scrubbed_path = saved("plain-scrubbed", *scrubbed);
  auto check = testing::run_process({"qpdf", "--check", scrubbed_path});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_EQ(scrubbed->substr(0, 8), "%PDF-1.7");
  expect_same_pages(saved("plain", produced), scrubbed_path, 3);

  auto left = find_hidden_data(*scrubbed, {});
  ASSERT_TRUE(left) << left.error();
  EXPECT_TRUE(left->empty()) << listing(*left);
}

std::string first_identifier(const std::string& pdf) {
  QPDF read;
  read.processMemoryFile("identified", pdf.data(), pdf.size());
  return read.getTrailer().getKey("/ID").getArrayItem(0).getStringValue();
}

// The engine stamps every save with its time and a fresh identifier; the
// scrub drops the time and derives the identifier from the content, so
// producing the same job twice gives the same file.
TEST(ScrubOfProducedFiles, TheSameJobProducedTwiceGivesTheSameBytes) {
  std::string first = produced_from("identified-1", kPlainPages);
  std::string second = produced_from("identified-2", kPlainPages);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.find("(D:"), std::string::npos);
  EXPECT_FALSE(first_identifier(first).empty());
}

TEST(ScrubOfBadInput, FailsWithAMessageInsteadOfCrashing) {
  // One revision only: cut short, an updated file would still hold its
  // earlier revision, which is a sound file.
  std::string sound = testing::small_pdf([](QPDF& document) {
    document.getRoot().replaceKey("/Metadata", document.newStream("<x:xmpmeta/>"));
  });
  std::string wrong_table = sound;
  wrong_table.replace(wrong_table.rfind("startxref") + 10, 1, "9");

  auto folder = testing::fresh_folder("scrub-locked");
  testing::write_file(folder / "open.pdf", sound);
  auto locked =
      testing::run_process({"qpdf", "--encrypt", "user", "owner", "256", "--",
                            (folder / "open.pdf").string(), (folder / "locked.pdf").string()});
  ASSERT_EQ(locked.exit_code, 0) << locked.err;

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"not a PDF", "Dear counsel, please find the documents enclosed."},
      {"a header alone", "%PDF-1.7\n"},
      {"the first half of a file", sound.substr(0, sound.size() / 2)},
      {"all but the last 40 bytes", sound.substr(0, sound.size() - 40)},
      {"a wrong cross-reference offset", wrong_table},
      {"a file that needs a password", testing::read_bytes(folder / "locked.pdf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scrubbed = scrub_pdf(c.bytes);
    ASSERT_FALSE(scrubbed);
    EXPECT_TRUE(
        scrubbed.error().starts_with("Could not remove hidden data from the produced PDF ("))
        << scrubbed.error();
    // A bad part among sound ones fails the join the same way.
    auto joined = join_and_scrub(std::vector<std::string>{sound, c.bytes});
    ASSERT_FALSE(joined);
    EXPECT_TRUE(joined.error().starts_with("Could not remove hidden data from the produced PDF ("))
        << joined.error();
    auto checked = find_hidden_data(c.bytes, testing::planted_strings());
    ASSERT_FALSE(checked);
    EXPECT_TRUE(checked.error().starts_with("Could not check the PDF for hidden data ("))
        << checked.error();
  }
}

// Files that are sound but built to trip a walk over their objects.
TEST(ScrubOfBadInput, LoopsAndDepthsAreScrubbedLikeAnythingElse) {
  struct Case {
    const char* name;
    std::function<void(QPDF&)> edit;
  };
  const Case cases[] = {
      {"a script that runs itself next",
       [](QPDF& pdf) {
         QPDFObjectHandle action =
             pdf.makeIndirectObject(testing::object_in(pdf, "<< /S /JavaScript /JS (x()) >>"));
         action.replaceKey("/Next", action);
         pdf.getRoot().replaceKey("/OpenAction", action);
       }},
      {"a dictionary that contains itself",
       [](QPDF& pdf) {
         QPDFObjectHandle loop = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
         loop.replaceKey("/Self", loop);
         loop.replaceKey("/Metadata", pdf.newStream("<x:xmpmeta/>"));
         pdf.getRoot().replaceKey("/Loop", loop);
       }},
      {"metadata under arrays nested 400 deep",
       [](QPDF& pdf) {
         std::string nested =
             std::string(400, '[') + "<< /PieceInfo << >> >>" + std::string(400, ']');
         pdf.getRoot().replaceKey("/Deep", testing::object_in(pdf, nested));
       }},
      {"an XMP stream of 16 MB",
       [](QPDF& pdf) {
         pdf.getRoot().replaceKey("/Metadata", pdf.newStream(std::string(16 << 20, ' ')));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = testing::small_pdf(c.edit);
    // Looking for strings makes the check decode every stream it may search.
    auto before = find_hidden_data(pdf, testing::planted_strings());
    ASSERT_TRUE(before) << before.error();
    EXPECT_FALSE(before->keys.empty());
    auto scrubbed = scrub_pdf(pdf);
    ASSERT_TRUE(scrubbed) << scrubbed.error();
    auto after = find_hidden_data(*scrubbed, {});
    ASSERT_TRUE(after) << after.error();
    EXPECT_TRUE(after->empty()) << listing(*after);
    EXPECT_LT(scrubbed->size(), 4096u);
  }
}

}  // namespace
}  // namespace qm::scrub
