#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "ocr/page_reading.h"
#include "ocr/scan_fixture.h"
#include "ocr/shared_recognizer.h"
#include "pdf/fingerprint.h"
#include "pdf/page_commands.h"
#include "produce/produced_file.h"

// Produced scans: a copied page without a text layer carries its reading
// as invisible text, found by other programs and by our own at the places
// the picture shows, and looks exactly as without it.
namespace qm::produce {
namespace {

namespace fs = std::filesystem;

struct Files {
  fs::path folder;
  std::string text;
  std::string scanned;
  std::string sha256;              // of the scan, as review opened it
  std::vector<pdf::Word> reading;  // the scan's words as page_words reads them
};

const Files& files() {
  static const Files made = [] {
    Files out;
    out.folder = testing::fresh_folder("searchable-scans");
    out.text = (out.folder / "text.pdf").string();
    testing::write_file(out.text, testing::build_pdf({testing::known_text_page()}));
    std::string scanned = testing::scanned_copy(out.text, 300);
    out.sha256 = pdf::sha256_hex(scanned);
    out.scanned = (out.folder / "scanned.pdf").string();
    testing::write_file(out.scanned, scanned);
    out.reading = ocr::page_words(out.scanned, 0, {}).value();
    return out;
  }();
  return made;
}

struct Options {
  bool ocr = true;
  bool searchable = true;
  std::vector<Redaction> redactions{};
};

std::string produce_scan(const std::string& name, const Options& options) {
  auto job = testing::job_for({files().scanned}, files().folder / name);
  job.docs[0].sha256 = files().sha256;
  job.docs[0].redactions = options.redactions;
  job.ocr = options.ocr;
  job.searchable_scans = options.searchable;
  fs::create_directories(job.out_dir);
  auto report = testing::produce_job(job);
  EXPECT_TRUE(report) << report.error();
  return report ? report->files.at(0).output : std::string();
}

std::vector<std::string> texts(const std::vector<pdf::Word>& words) {
  std::vector<std::string> out;
  for (const pdf::Word& word : words) out.push_back(word.text);
  return out;
}

// The words pdftotext finds on the first page, in fractions of the page.
std::vector<pdf::Word> pdftotext_words(const std::string& pdf, float width, float height) {
  auto run = testing::run_process({"pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  static const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<pdf::Word> words;
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), word), end; it != end; ++it) {
    const auto& m = *it;
    float x0 = std::stof(m[1]), y0 = std::stof(m[2]), x1 = std::stof(m[3]), y1 = std::stof(m[4]);
    words.push_back({m[5], {x0 / width, y0 / height, (x1 - x0) / width, (y1 - y0) / height}});
  }
  return words;
}

TEST(SearchableScans, AProducedScanCarriesItsWordsWhereThePageShowsThem) {
  const Files& source = files();
  std::uint64_t before = ocr::recognition_count();
  std::string produced = produce_scan("searchable", {});
  // The reading page_words made is in the cache: production reads no page.
  EXPECT_EQ(ocr::recognition_count(), before);
  ASSERT_FALSE(source.reading.empty());

  // Our engine reads the produced page's own text layer as the scan's reading.
  auto words = pdf::page_words(produced, 0);
  ASSERT_TRUE(words) << words.error();
  ASSERT_EQ(texts(*words), texts(files().reading));
  for (std::size_t i = 0; i < words->size(); ++i) {
    EXPECT_TRUE(pdf::overlap((*words)[i].rect, files().reading[i].rect)) << (*words)[i].text;
  }

  // So does another program, at the same rectangles.
  auto others = pdftotext_words(produced, 612, 792);
  ASSERT_EQ(texts(others), texts(files().reading));
  for (std::size_t i = 0; i < others.size(); ++i) {
    EXPECT_TRUE(pdf::overlap(others[i].rect, files().reading[i].rect)) << others[i].text;
  }
  auto plain = testing::run_process({"pdftotext", produced, "-"});
  EXPECT_NE(plain.out.find("Employee SSN 123-45-6789 was recorded"), std::string::npos)
      << plain.out;
}

TEST(SearchableScans, TheLayerChangesNothingThePageShowsAndComesOnlyWhenAsked) {
  struct Case {
    std::string name;
    Options options;
    bool has_text;
  } cases[] = {
      {"with", {}, true},
      {"not-searchable", {.searchable = false}, false},
      {"ocr-off", {.ocr = false}, false},
  };
  std::vector<pdf::RgbImage> pictures;
  for (const Case& c : cases) {
    auto page = testing::read_produced_page(produce_scan(c.name, c.options), 0);
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(!pdf::split_words(page->text).empty(), c.has_text) << c.name;
    pictures.push_back(std::move(page->picture));
  }
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    ASSERT_EQ(pictures[i].height, pictures[0].height);
    ASSERT_EQ(pictures[i].stride, pictures[0].stride);
    EXPECT_EQ(std::memcmp(pictures[i].pixels.get(), pictures[0].pixels.get(),
                          static_cast<std::size_t>(pictures[0].stride) * pictures[0].height),
              0)
        << cases[i].name;
  }
}

TEST(SearchableScans, ARedactedScanKeepsOnlyTheReadWordsClearOfItsBoxes) {
  // A box over the first SSN, where the reading places it.
  auto ssn = std::find_if(files().reading.begin(), files().reading.end(),
                          [](const pdf::Word& word) { return word.text == "123-45-6789"; });
  ASSERT_NE(ssn, files().reading.end());
  Redaction box{0, {ssn->rect}, "SSN"};

  auto page = testing::read_produced_page(produce_scan("redacted", {.redactions = {box}}), 0);
  ASSERT_TRUE(page);
  auto kept = texts(pdf::split_words(page->text));
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "123-45-6789"), kept.end());
  for (const char* word : {"Employee", "recorded", "234-56-7890", "m.garcia@lawfirm.org"}) {
    EXPECT_NE(std::find(kept.begin(), kept.end(), word), kept.end()) << word;
  }
}

}  // namespace
}  // namespace qm::produce
