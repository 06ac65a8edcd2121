/*
 * Calls the page_words and scan ops by name and compares their answers with the text layer of the
 * page from which the scans were made. files() builds the PDFs on first use, call() puts the
 * shared cache folder in force before running an op, and RecordingContext keeps the progress. Two
 * signals are checked side by side: ocr::recognition_count() moves when the recogniser really
 * runs, while a progress event also comes for a reading served from the cache. The cache folder is
 * set through an environment variable of the whole process, so CacheFolder objects have to end in
 * the reverse order of their making.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "detect/scan.h"
#include "engine/engine_ops.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "ocr/installed_models.h"
#include "ocr/ocr.h"
#include "ocr/scan_fixture.h"
#include "ocr/shared_recognizer.h"
#include "pdf/fingerprint.h"
#include "pdf/invisible_text.h"
#include "pdf/page_commands.h"
#include "pdf/save.h"
#include "util/json.h"

// The page_words and scan ops on scanned pages, as the app and the headless
// front end call them: arguments as JSON, progress through the op's context,
// the reading cache found by the engine itself.
namespace qm::engine {
namespace {

namespace fs = std::filesystem;
using testing::recall;

// Points the reading cache at a folder of the test's own while it lives.
class CacheFolder {
 public:
  // The old value is copied into a string before setenv runs, since the pointer from getenv may
  // not outlive a change to the variable.
  explicit CacheFolder(const std::string& name) : root_(testing::fresh_folder(name)) {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old;
    ::setenv("XDG_CACHE_HOME", root_.c_str(), 1);
  }
  // An empty saved_ means the variable did not exist, which is not the same as an empty value, so
  // it is removed again and not set to "".
  ~CacheFolder() {
    if (saved_) {
      ::setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }
  // A copy would put the old value back a second time, perhaps while another folder is meant to be
  // in force.
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;

  // Has to follow the path the engine builds below XDG_CACHE_HOME; the cache test lists this
  // folder to find its entry.
  fs::path entries() const { return root_ / "Quillmarch" / "ocr"; }

 private:
  fs::path root_;
  std::optional<std::string> saved_;
};

// One cache for the readings most tests share, so each scan is read once.
const CacheFolder& shared_cache() {
  // Made at the first call and kept until the process ends, so later calls leave the variable
  // alone.
  static const CacheFolder cache("reading-ops-cache");
  return cache;
}

class RecordingContext : public OpContext {
 public:
  // Each call adds a place, but only a call with an event adds to events. The same index in both
  // lists therefore means the same call only as long as every call carries an event.
  void progress(const WorkPlace& place, const std::optional<Json>& event) override {
    places.push_back(place);
    if (event) events.push_back(*event);
  }
  // A default token has no stop state behind it, so an op run with this context is never asked to
  // stop.
  std::stop_token stop_token() const override { return {}; }

  std::vector<WorkPlace> places;
  std::vector<Json> events;
};

Outcome<OpOutput> call(std::string_view name, const Json& args, RecordingContext& context) {
  // Only the first call has an effect. A CacheFolder made after that stays in force through later
  // calls.
  shared_cache();
  const Op* op = find_op(name);
  // ASSERT_NE would not compile in a function that returns a value, so the missing op is recorded
  // here and becomes a failed outcome on the next line.
  EXPECT_NE(op, nullptr) << name;
  if (op == nullptr) return fail("no op");
  return op->run(OpInput{Args(name, args), {}}, context);
}

std::vector<pdf::Word> words_of(const Json& answer) {
  std::vector<pdf::Word> words;
  for (const Json& word : answer) {
    const Json& r = word.at("r");
    words.push_back({word.at("t").get<std::string>(),
                     {r.at("x").get<float>(), r.at("y").get<float>(), r.at("w").get<float>(),
                      r.at("h").get<float>()}});
  }
  return words;
}

std::vector<detect::Hit> hits_of(const OpOutput& output) {
  // The scan op answers with JSON text in the body, whereas page_words answers in value; this is
  // why the two have separate readers.
  Json hits = parse_json(std::string(output.body.begin(), output.body.end())).value();
  std::vector<detect::Hit> out;
  for (const Json& hit : hits) {
    detect::Hit read{hit.at("page").get<std::uint16_t>(),
                     hit.at("kind").get<std::string>(),
                     hit.at("text").get<std::string>(),
                     {}};
    for (const Json& r : hit.at("rects")) {
      read.rects.push_back({r.at("x").get<float>(), r.at("y").get<float>(), r.at("w").get<float>(),
                            r.at("h").get<float>()});
    }
    out.push_back(std::move(read));
  }
  return out;
}

struct Files {
  fs::path folder;
  std::string text;      // the born-digital page of known text
  std::string scanned;   // its picture at 300 dpi
  std::string rotated;   // the same, stored sideways on a page turned 90°
  std::string sandwich;  // the scan with its words on it as invisible text
  std::string mixed;     // a scan, the text page, a scan
  // Read back from the text layer of `text`, rectangles included, and used as the measure for what
  // the recogniser finds.
  std::vector<pdf::Word> truth;
};

std::string sandwich_of(const std::string& scanned, const std::vector<pdf::Word>& words,
                        const fs::path& path) {
  auto document = pdf::Document::open(scanned).value();
  auto page = document.load_page(0).value();
  pdf::InvisibleText layer(document.handle());
  EXPECT_TRUE(layer.add(page.handle(), words));
  // PDFium keeps added objects apart from the page's content stream until this call. Saving
  // without it would leave the words out of the file.
  EXPECT_TRUE(pdf::pdfium().call(&pdf::PdfiumApi::FPDFPage_GenerateContent, page.handle()));
  testing::write_file(path, pdf::save_document(document.handle()).value());
  return path.string();
}

const Files& files() {
  // The initialiser runs once, at the first call, since rendering the scans is slow work to
  // repeat. The order inside matters: the scans need the text file on disk, and the sandwich needs
  // both the scan and the truth.
  static const Files made = [] {
    Files out;
    out.folder = testing::fresh_folder("reading-ops");
    out.text = (out.folder / "text.pdf").string();
    testing::write_file(out.text, testing::build_pdf({testing::known_text_page()}));
    out.truth = pdf::page_words(out.text, 0).value();
    out.scanned = (out.folder / "scanned.pdf").string();
    testing::write_file(out.scanned, testing::scanned_copy(out.text, 300));
    out.rotated = (out.folder / "rotated.pdf").string();
    testing::write_file(out.rotated, testing::scanned_copy(out.text, 300, 90));
    // The words laid on the sandwich are the text layer's own: it has
    // characters, and that alone must keep the recogniser away.
    out.sandwich = sandwich_of(out.scanned, out.truth, out.folder / "sandwich.pdf");
    out.mixed = (out.folder / "mixed.pdf").string();
    // Needs qpdf on the machine. Each input has one page, so the merged file has the scan at 0,
    // the text page at 1 and the scan again at 2.
    auto merged = testing::run_process(
        {"qpdf", "--empty", "--pages", out.scanned, out.text, out.scanned, "--", out.mixed});
    EXPECT_EQ(merged.exit_code, 0) << merged.err;
    return out;
  }();
  return made;
}

using testing::read_file;

// Drops the rectangles, so that lists can be compared for wording and order alone.
std::vector<std::string> texts(const std::vector<pdf::Word>& words) {
  std::vector<std::string> out;
  for (const pdf::Word& word : words) out.push_back(word.text);
  return out;
}

TEST(PageWordsOp, ReadsAScannedPageAsUprightWordsWhereThePageShowsThem) {
  for (const std::string& path : {files().scanned, files().rotated}) {
    RecordingContext context;
    auto answer = call("page_words", {{"path", path}, {"page", 0}}, context);
    ASSERT_TRUE(answer) << answer.error();
    auto words = words_of(answer->value);
    // Split at white space, the known page has 126 words. Two may be missed or misread (124 / 126
    // = 0.984), but a third would fail (123 / 126 = 0.976).
    EXPECT_GE(recall(files().truth, words), 0.98) << path << ::testing::PrintToString(texts(words));
    // One page read: one event, naming the file and the page.
    ASSERT_EQ(context.events.size(), 1u) << path;
    // The argument counts pages from 0, the event and the place from 1.
    EXPECT_EQ(context.events[0], (Json{{"path", path}, {"page", 1}, {"pages", 1}}));
    EXPECT_EQ(context.places.at(0).file, path);
    EXPECT_EQ(context.places.at(0).page, 1u);
  }
}

TEST(PageWordsOp, ReadsOnlyPagesWithoutCharactersAndOnlyWhenAsked) {
  struct Case {
    std::string name;
    std::string path;
    Json extra;
    std::size_t words;  // how many words come back; the truth's count for a text layer
  } cases[] = {
      {"born-digital", files().text, Json::object(), files().truth.size()},
      {"sandwich", files().sandwich, Json::object(), files().truth.size()},
      {"scan with ocr off", files().scanned, {{"ocr", false}}, 0},
      {"born-digital with ocr off", files().text, {{"ocr", false}}, files().truth.size()},
      // The language matters only when a page is read.
      {"born-digital, other language", files().text, {{"language", "deu"}}, files().truth.size()},
  };
  for (const Case& c : cases) {
    Json args = {{"path", c.path}, {"page", 0}};
    // Merges the case's own arguments over the common ones; an empty object changes nothing.
    args.update(c.extra);
    RecordingContext context;
    // The counter covers the whole process and other tests move it too, so only the difference
    // across the call means anything.
    std::uint64_t before = ocr::recognition_count();
    auto answer = call("page_words", args, context);
    ASSERT_TRUE(answer) << c.name << ": " << answer.error();
    auto words = words_of(answer->value);
    EXPECT_EQ(words.size(), c.words) << c.name;
    // With ocr off the scan gives no words, so there is no wording to compare with the truth.
    if (c.path != files().scanned) {
      EXPECT_EQ(texts(words), texts(files().truth)) << c.name;
    }
    EXPECT_EQ(ocr::recognition_count(), before) << c.name;
    // An unchanged count alone would not be enough: the scan may already lie in the shared cache
    // from another test, and serving it from there would show only as an event.
    EXPECT_TRUE(context.events.empty()) << c.name;
  }
}

TEST(ScanOp, FindsOnAScanWhatItFindsOnTheBornDigitalPageAtOverlappingRectangles) {
  const std::vector<std::string> kinds = {"ssn", "email"};
  // The page nowhere contains "re:budget" literally. It is expected to match once, on "budget", so
  // the part before the colon must be taken as a marker and not as text to look for.
  const std::vector<std::string> terms = {"Jane Doe", "re:budget"};
  // Runs the detector directly on the text layer, without op or recogniser, to get the hits that
  // the scan has to reproduce.
  auto expected = detect::scan(files().text, kinds, terms);
  ASSERT_TRUE(expected) << expected.error();
  ASSERT_EQ(expected->size(), 6u);  // two of each kind, and each term once

  RecordingContext context;
  auto answer =
      call("scan", {{"path", files().scanned}, {"kinds", kinds}, {"terms", terms}}, context);
  ASSERT_TRUE(answer) << answer.error();
  auto found = hits_of(*answer);
  ASSERT_EQ(found.size(), expected->size());
  // Hits are paired by index, so their order must agree as well as their text. The size check
  // above keeps both lists in range.
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].kind, (*expected)[i].kind);
    EXPECT_EQ(found[i].text, (*expected)[i].text);
    ASSERT_EQ(found[i].rects.size(), 1u) << found[i].text;
    EXPECT_TRUE(pdf::overlap(found[i].rects[0], (*expected)[i].rects.at(0))) << found[i].text;
  }
  EXPECT_EQ(context.events.size(), 1u);

  // Switched off, the scan sees nothing on the scan and reads nothing.
  RecordingContext off;
  // The call above has just read this file, so its reading is at hand; with ocr off it must not be
  // used either.
  std::uint64_t before = ocr::recognition_count();
  auto nothing = call(
      "scan", {{"path", files().scanned}, {"kinds", kinds}, {"terms", terms}, {"ocr", false}}, off);
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_TRUE(hits_of(*nothing).empty());
  EXPECT_TRUE(off.events.empty());
  EXPECT_EQ(ocr::recognition_count(), before);
}

TEST(ScanOp, ReportsEveryScannedPageOfItsRangeAndNamesHitsByTheirPage) {
  // Pages: a scan, the text page, a scan.
  struct Case {
    // The first page, counted from 0, and the one after the last: [1, 3] takes pages 1 and 2, of
    // which only page 2 is a scan. An end past the file is cut back, as in [2, 99], and a range
    // wholly outside it gives no hits and no error. Null leaves the argument out and takes the
    // whole file.
    Json pages;
    // Each page shows two SSNs, so its number comes twice, whether it was read or had a text
    // layer.
    std::vector<std::uint16_t> hit_pages;  // of the SSN hits
    std::vector<std::uint32_t> read;       // the pages read, counted from 1
  } cases[] = {
      {nullptr, {0, 0, 1, 1, 2, 2}, {1, 3}}, {Json::array({1, 3}), {1, 1, 2, 2}, {3}},
      {Json::array({1, 2}), {1, 1}, {}},     {Json::array({2, 99}), {2, 2}, {3}},
      {Json::array({5, 9}), {}, {}},
  };
  for (const Case& c : cases) {
    Json args = {{"path", files().mixed}, {"kinds", {"ssn"}}, {"terms", Json::array()}};
    if (!c.pages.is_null()) args["pages"] = c.pages;
    RecordingContext context;
    auto answer = call("scan", args, context);
    ASSERT_TRUE(answer) << c.pages << ": " << answer.error();
    std::vector<std::uint16_t> pages;
    for (const detect::Hit& hit : hits_of(*answer)) pages.push_back(hit.page);
    EXPECT_EQ(pages, c.hit_pages) << c.pages;

    ASSERT_EQ(context.events.size(), c.read.size()) << c.pages;
    for (std::size_t i = 0; i < c.read.size(); ++i) {
      int total = static_cast<int>(c.read.size());
      // The event numbers the pages to be read, not those of the file, while the place names the
      // real page. For [2, 99] the event says 1 of 1 and the place says 3; for the whole file the
      // events say 1 and 2 of 2 and the places 1 and 3.
      EXPECT_EQ(context.events[i],
                (Json{{"path", files().mixed}, {"page", i + 1}, {"pages", total}}))
          << c.pages;
      EXPECT_EQ(context.places[i].page, c.read[i]) << c.pages;
    }
  }
}

TEST(ReadingOps, RefuseArgumentsTheyCannotUse) {
  // A language can fail in two ways, each with its own message: a value that cannot be a model's
  // name, such as a path or one with a line break, and a well-formed name that is not installed.
  struct Case {
    std::string op;
    Json extra;
    std::string error;
  } cases[] = {
      {"page_words", {{"ocr", "yes"}}, "invalid args `ocr` for command `page_words`"},
      {"scan", {{"ocr", 1}}, "invalid args `ocr` for command `scan`"},
      {"page_words", {{"language", 5}}, "invalid args `language`"},
      {"scan", {{"language", "../../etc/passwd"}}, "is not the name of a text recognition model"},
      {"page_words", {{"language", "eng\nfra"}}, "is not the name of a text recognition model"},
      {"page_words", {{"language", "xx_none"}}, "The text recognition model \"xx_none\" is not"},
      {"scan", {{"language", "xx_none"}}, "The text recognition model \"xx_none\" is not"},
      {"scan", {{"pages", {3, 1}}}, "invalid args `pages`"},
      {"scan", {{"pages", {-1, 2}}}, "invalid args `pages`"},
      {"scan", {{"pages", {0}}}, "invalid args `pages`"},
      {"scan", {{"pages", "all"}}, "invalid args `pages`"},
      {"scan", {{"pages", {0, 1.5}}}, "invalid args `pages`"},
  };
  for (const Case& c : cases) {
    // One set serves both ops, so each also gets arguments meant for the other. The case then
    // replaces or adds the one that must be refused.
    Json args = {
        {"path", files().scanned}, {"page", 0}, {"kinds", {"ssn"}}, {"terms", Json::array()}};
    args.update(c.extra);
    RecordingContext context;
    std::uint64_t before = ocr::recognition_count();
    auto answer = call(c.op, args, context);
    ASSERT_FALSE(answer) << c.op << " " << c.extra;
    // Looks for a part of the message, since several cases give only its beginning or middle.
    EXPECT_NE(answer.error().message.find(c.error), std::string::npos) << answer.error();
    // The refusal has to come before any page is recognised.
    EXPECT_EQ(ocr::recognition_count(), before) << c.extra;
  }
}

TEST(ReadingOps, KeepReadingsInTheUsersCacheAndReplaceADamagedOne) {
  // The shared cache is set up first, so this test's own folder is the one
  // in force also when the test runs alone.
  shared_cache();
  CacheFolder cache("reading-ops-own-cache");
  auto folder = testing::fresh_folder("reading-ops-cached");
  auto text = folder / "text.pdf";
  testing::write_file(
      text, testing::build_pdf(
                {{.text = {{.x = 72, .y = 700, .size = 14, .text = "Invoice 4471 is overdue"}}}}));
  std::string scanned = testing::scanned_copy(text.string(), 300);
  auto path = (folder / "scanned.pdf").string();
  testing::write_file(path, scanned);
  Json args = {{"path", path}, {"page", 0}};

  std::uint64_t before = ocr::recognition_count();
  RecordingContext first;
  auto read = call("page_words", args, first);
  ASSERT_TRUE(read) << read.error();
  // Demands the exact words, unlike the recall used for the full page: this page is one short line
  // in larger type.
  EXPECT_EQ(texts(words_of(read->value)),
            (std::vector<std::string>{"Invoice", "4471", "is", "overdue"}));
  // The folder is new and empty, so this first call has to run the recogniser, once for the one
  // page.
  EXPECT_EQ(ocr::recognition_count(), before + 1);

  // Filed under the file's fingerprint, in the folder the variable names.
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(cache.entries())) entries.push_back(entry.path());
  ASSERT_EQ(entries.size(), 1u);
  // The hash is taken over the bytes of the PDF, so the entry belongs to the content and not to
  // the path.
  EXPECT_NE(entries[0].filename().string().find(pdf::sha256_hex(scanned)), std::string::npos)
      << entries[0];

  // The scan of the same file is served from the cache, and so reports it.
  RecordingContext second;
  auto hits =
      call("scan", {{"path", path}, {"kinds", Json::array()}, {"terms", {"overdue"}}}, second);
  ASSERT_TRUE(hits) << hits.error();
  EXPECT_EQ(hits_of(*hits).size(), 1u);
  EXPECT_EQ(ocr::recognition_count(), before + 1);
  EXPECT_EQ(second.events.size(), 1u);

  // Kept to compare with the entry written after the damage. The two must match byte for byte, so
  // an entry may hold nothing that differs between runs, such as a time.
  std::string good = read_file(entries[0]);
  testing::write_file(entries[0], "not a reading");
  RecordingContext third;
  auto again = call("page_words", args, third);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(words_of(again->value).size(), 4u);
  // One recognition from the first call and one for the damaged entry; the scan between them added
  // none.
  EXPECT_EQ(ocr::recognition_count(), before + 2);
  EXPECT_EQ(read_file(entries[0]), good);
}

TEST(InstalledModels, AreTheLanguagesTheRecogniserItselfFinds) {
  auto listed = ocr::installed_languages();
  ASSERT_TRUE(listed) << listed.error();
  // Compared whole, so a language that only one of the two reports fails the test.
  EXPECT_EQ(ocr::installed_model_languages(), *listed);
  // The installation brings English.
  EXPECT_NE(std::find(listed->begin(), listed->end(), "eng"), listed->end());
}

}  // namespace
}  // namespace qm::engine
