#include <gtest/gtest.h>

#include "produce/verification.h"

namespace qm::produce {
namespace {

constexpr int kAll = std::numeric_limits<int>::max();

ExpectedFile with_redacted_pages(std::vector<int> indexes) {
  ExpectedFile file;
  for (int index : indexes) file.redacted_pages.push_back({index, RedactedPage{}});
  return file;
}

std::vector<int> every_page(int count) {
  std::vector<int> pages(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) pages[static_cast<std::size_t>(i)] = i;
  return pages;
}

// Parts cover every page once, in order, the first checks the file as a
// whole, and no part has fewer redacted pages than make its own reading
// of the file worth it.
TEST(CheckParts, SplitByRedactedPagesIntoAtMostTheGivenNumber) {
  struct Case {
    const char* what;
    std::vector<int> redacted;
    std::size_t most;
    std::vector<std::pair<int, int>> parts;
  };
  const Case cases[] = {
      {"nothing redacted", {}, 4, {{0, kAll}}},
      {"too few to share", every_page(79), 4, {{0, kAll}}},
      {"one engine", every_page(200), 1, {{0, kAll}}},
      {"two engines", every_page(200), 2, {{0, 100}, {100, kAll}}},
      {"no engine count", every_page(200), 0, {{0, kAll}}},
      {"capped by the pages", every_page(100), 4, {{0, 50}, {50, kAll}}},
      // Every third page of 300: the parts meet at a redacted page.
      {"spread out",
       [] {
         std::vector<int> pages;
         for (int i = 0; i < 300; i += 3) pages.push_back(i);
         return pages;
       }(),
       2,
       {{0, 150}, {150, kAll}}},
  };
  for (const Case& c : cases) {
    auto parts = split_check(with_redacted_pages(c.redacted), c.most);
    ASSERT_EQ(parts.size(), c.parts.size()) << c.what;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].first, c.parts[i].first) << c.what << " part " << i;
      EXPECT_EQ(parts[i].end, c.parts[i].second) << c.what << " part " << i;
      EXPECT_EQ(parts[i].whole_file, i == 0) << c.what << " part " << i;
    }
  }
}

FileVerdict part_verdict(std::uint32_t pages, std::optional<double> darkest,
                         std::optional<std::pair<Check, std::string>> failure = {}) {
  FileVerdict verdict;
  verdict.name = "DOC1.pdf";
  verdict.pages = pages;
  verdict.redactions = 9;
  verdict.sha256_matches = true;
  verdict.annotations = 1;
  verdict.characters = 100;
  verdict.under_boxes = 2;
  verdict.strings_found = 3;
  verdict.darkest_box = darkest;
  verdict.failure = std::move(failure);
  return verdict;
}

// Joined, the parts count once what the file has once and add up what
// each page has; the failure reported is the first in check order, and of
// a check the one of the earliest pages.
TEST(CheckParts, JoinedVerdictsAreThoseOfOnePass) {
  std::vector<FileVerdict> parts{part_verdict(200, 0.97), part_verdict(0, std::nullopt),
                                 part_verdict(0, 0.95)};
  FileVerdict joined = join_verdicts(parts);
  EXPECT_EQ(joined.name, "DOC1.pdf");
  EXPECT_EQ(joined.pages, 200u);
  EXPECT_EQ(joined.redactions, 9u);
  EXPECT_TRUE(joined.sha256_matches);
  EXPECT_EQ(joined.annotations, 3);
  EXPECT_EQ(joined.characters, 300u);
  EXPECT_EQ(joined.under_boxes, 6u);
  EXPECT_EQ(joined.strings_found, 9u);
  EXPECT_EQ(joined.darkest_box, 0.95);
  EXPECT_FALSE(joined.failure);

  parts[2].sha256_matches = false;
  EXPECT_FALSE(join_verdicts(parts).sha256_matches);

  struct Case {
    std::vector<std::optional<std::pair<Check, std::string>>> failures;
    std::string reported;
  };
  const Case cases[] = {
      {{std::nullopt, std::pair{Check::DarkBoxes, "page 120"}, std::nullopt}, "page 120"},
      {{std::pair{Check::DarkBoxes, "page 5"}, std::pair{Check::Annotations, "page 120"},
        std::nullopt},
       "page 120"},
      {{std::pair{Check::TextUnderBoxes, "page 3"}, std::nullopt,
        std::pair{Check::TextUnderBoxes, "page 150"}},
       "page 3"},
      {{std::nullopt, std::pair{Check::Fingerprint, "changed"},
        std::pair{Check::Readable, "cannot be opened"}},
       "cannot be opened"},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < parts.size(); ++i) parts[i].failure = c.failures[i];
    FileVerdict failed = join_verdicts(parts);
    ASSERT_TRUE(failed.failure) << c.reported;
    EXPECT_EQ(failed.failure->second, c.reported);
  }
}

}  // namespace
}  // namespace qm::produce
