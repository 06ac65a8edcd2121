#include "engine/scan_on_engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/pool_helpers.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "ocr/scan_fixture.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kAllKinds{"ssn", "email", "phone", "card",    "account",
                                         "ein", "dob",   "date",  "address", "covered"};

// Pages of personal data of several kinds, a page in five without any, and
// a page in nine with a dark box drawn over text.
std::string write_personal_pages(const fs::path& path, int pages) {
  std::vector<testing::PageSpec> layout;
  for (int number = 1; number <= pages; ++number) {
    testing::PageSpec page;
    page.text = {{.y = 740, .text = "Page " + std::to_string(number)}};
    if (number % 5 != 0) {
      std::string n = std::to_string(1000 + number);
      page.text.push_back(
          {.y = 700,
           .text = "Jane Roe, SSN 123-45-" + n.substr(0, 4) + ", jane" + n + "@example.com"});
      page.text.push_back({.y = 670, .text = "Call (555) 010-" + n + " about account 1234" + n});
    }
    if (number % 9 == 0) {
      page.text.push_back({.y = 640, .text = "Hidden Roe lives here"});
      page.boxes.push_back({{70, 635, 300, 655}});
    }
    layout.push_back(std::move(page));
  }
  testing::write_file(path, testing::build_pdf(layout));
  return path.string();
}

// `pages` pages, each with an SSN, of which the page at index `lost`
// cannot be loaded: its place in the page tree holds a number. The pages
// after it load, but a walk over the document stops at the lost one.
std::string write_pages_with_a_lost_one(const fs::path& path, int pages, int lost) {
  std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int index = 0; index < pages; ++index) {
    int object = static_cast<int>(bodies.size()) + 1;
    kids += std::to_string(object) + " 0 R ";
    if (index == lost) {
      bodies.push_back("42");
      continue;
    }
    bodies.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
        std::to_string(object + 1) + " 0 R >>");
    std::string ssn = "123-45-" + std::to_string(1000 + index);
    bodies.push_back(
        testing::stream_body("", "BT /F1 12 Tf 72 720 Td (Jane Roe SSN " + ssn + ") Tj ET"));
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  testing::write_file(path, testing::build_raw_pdf(bodies));
  return path.string();
}

Result<std::string> scan_with(unsigned engines, const Json& args,
                              std::vector<Json>* events = nullptr) {
  auto pool = EnginePool::start(testing::pool_config(engines));
  if (!pool) return fail(pool.error());
  std::mutex guard;
  auto answer = scan_on_engines(**pool, args, [&](const Json& event) {
    std::lock_guard lock(guard);
    if (events) events->push_back(event);
  });
  if (!answer) return fail(answer.error().message);
  return std::string(answer->body.begin(), answer->body.end());
}

// A long document's pages split across engines give the very hits, in the
// very text, that one engine gives, also when the scan fails.
TEST(ScanOnEngines, TwoEnginesAnswerAsOneEngineDoes) {
  auto folder = testing::fresh_folder("engines-scan");
  std::string long_document = write_personal_pages(folder / "long.pdf", 300);
  std::string short_document = write_personal_pages(folder / "short.pdf", 3);
  std::string lost_page = write_pages_with_a_lost_one(folder / "lost.pdf", 200, 120);
  const Json cases[] = {
      {{"path", lost_page}, {"kinds", {"ssn"}}, {"terms", Json::array()}},
      {{"path", long_document}, {"kinds", kAllKinds}, {"terms", {"Roe", "Page 2\\d"}}},
      {{"path", long_document}, {"kinds", {"email"}}, {"terms", Json::array()}},
      {{"path", short_document}, {"kinds", kAllKinds}, {"terms", {"Roe"}}},
      {{"path", long_document}, {"kinds", {"ssn"}}, {"terms", {"(unclosed"}}},
      {{"path", (folder / "missing.pdf").string()}, {"kinds", {"ssn"}}, {"terms", Json::array()}},
  };
  for (const Json& args : cases) {
    auto one = scan_with(1, args);
    auto two = scan_with(2, args);
    ASSERT_EQ(one.has_value(), two.has_value()) << to_compact(args);
    if (!one) {
      EXPECT_EQ(one.error(), two.error());
      continue;
    }
    EXPECT_EQ(*one, *two) << to_compact(args);
  }
  // The scan of the document with a lost page ends before it.
  auto until_lost = scan_with(2, cases[0]);
  ASSERT_TRUE(until_lost) << until_lost.error();
  auto lost_hits = parse_json(*until_lost);
  ASSERT_TRUE(lost_hits) << lost_hits.error();
  ASSERT_EQ(lost_hits->size(), 120u);
  EXPECT_EQ(lost_hits->back()["page"], 119);

  // The first case found something on every page with personal data, in page order.
  auto joined = scan_with(2, cases[1]);
  ASSERT_TRUE(joined) << joined.error();
  auto hits = parse_json(*joined);
  ASSERT_TRUE(hits) << hits.error();
  std::vector<int> pages;
  for (const Json& hit : *hits) pages.push_back(hit["page"].get<int>());
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
  for (int index = 0; index < 300; ++index) {
    if ((index + 1) % 5 == 0) continue;
    EXPECT_TRUE(std::binary_search(pages.begin(), pages.end(), index)) << index;
  }
}

// A full name on the first page makes the bare surname a name on every
// later page, also where the pages went to other engines; a capitalised
// word that neither a name nor the name list holds stays a word.
TEST(ScanOnEngines, ANameFoundInOneRangeIsFoundInTheOthers) {
  auto folder = testing::fresh_folder("engines-scan-names");
  std::vector<testing::PageSpec> layout;
  for (int number = 0; number < 120; ++number) {
    testing::PageSpec page;
    page.text = {{.y = 700,
                  .text = number == 0 ? "Ms. Imogen Castellanos signed the lease."
                                      : "Later Castellanos wrote about Quorrin."}};
    layout.push_back(std::move(page));
  }
  std::string path = (folder / "names.pdf").string();
  testing::write_file(path, testing::build_pdf(layout));
  Json args = {{"path", path}, {"kinds", {"name"}}, {"terms", Json::array()}};
  std::vector<std::set<std::string>> found;
  for (unsigned engines : {1u, 2u}) {
    auto answer = scan_with(engines, args);
    ASSERT_TRUE(answer) << answer.error();
    auto hits = parse_json(*answer);
    ASSERT_TRUE(hits) << hits.error();
    std::set<std::string> names;
    for (const Json& hit : *hits) {
      EXPECT_GE(hit["conf"].get<float>(), 0.75f) << to_compact(hit);
      names.insert(std::to_string(hit["page"].get<int>()) + " " + hit["text"].get<std::string>());
    }
    found.push_back(std::move(names));
  }
  EXPECT_EQ(found[0], found[1]);
  ASSERT_EQ(found[1].size(), 120u);
  EXPECT_TRUE(found[1].contains("0 Imogen Castellanos"));
  EXPECT_TRUE(found[1].contains("119 Castellanos"));
}

// A scanned document is split page by page, as each page takes seconds to
// read: three pages on two engines give what one engine gives, a hit of
// each kind on every page, in page order.
TEST(ScanOnEngines, AScannedDocumentSplitByPageAnswersAsOneEngineDoes) {
  auto folder = testing::fresh_folder("engines-scan-scanned");
  std::string text = (folder / "text.pdf").string();
  testing::write_file(text, testing::build_pdf({testing::known_text_page()}));
  std::string page = (folder / "page.pdf").string();
  testing::write_file(page, testing::scanned_copy(text, 300));
  std::string scanned = (folder / "scanned.pdf").string();
  auto merged =
      testing::run_process({"qpdf", "--empty", "--pages", page, page, page, "--", scanned});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;

  const Json args = {{"path", scanned}, {"kinds", {"ssn", "email"}}, {"terms", Json::array()}};
  auto one = scan_with(1, args);
  std::vector<Json> events;
  auto two = scan_with(2, args, &events);
  ASSERT_TRUE(one) << one.error();
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(*one, *two);
  // The progress counts up to the whole document's pages from the first
  // page read, whichever engine reads it.
  ASSERT_EQ(events.size(), 3u);
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i]["page"], i + 1);
    EXPECT_EQ(events[i]["pages"], 3);
  }
  auto hits = parse_json(*two);
  ASSERT_TRUE(hits) << hits.error();
  std::vector<int> pages;
  std::set<std::pair<int, std::string>> found;
  for (const Json& hit : *hits) {
    pages.push_back(hit["page"].get<int>());
    found.emplace(hit["page"].get<int>(), hit["kind"].get<std::string>());
  }
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
  const std::set<std::pair<int, std::string>> expected{{0, "ssn"},   {0, "email"}, {1, "ssn"},
                                                       {1, "email"}, {2, "ssn"},   {2, "email"}};
  EXPECT_EQ(found, expected);
}

TEST(ScanOnEngines, JoinsArraysInOrder) {
  struct Case {
    std::vector<std::string_view> arrays;
    std::string joined;
  };
  const Case cases[] = {
      {{}, "[]"},
      {{"[]", "[]"}, "[]"},
      {{"[{\"a\":[1,2]}]"}, "[{\"a\":[1,2]}]"},
      {{"[]", "[1]", "[]", "[2,[3]]", "[]"}, "[1,2,[3]]"},
  };
  for (const Case& c : cases) {
    auto joined = join_json_arrays(c.arrays);
    EXPECT_EQ(std::string(joined.begin(), joined.end()), c.joined);
  }
}

}  // namespace
}  // namespace qm::engine
