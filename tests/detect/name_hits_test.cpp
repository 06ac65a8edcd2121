#include "detect/name_hits.h"

#include <gtest/gtest.h>

#include "fixtures/pdf_writer.h"

namespace qm::detect {
namespace {

// One page per entry, each line 30 points below the last.
std::string document_with(const std::vector<std::vector<std::string>>& pages,
                          const std::string& name) {
  std::vector<testing::PageSpec> layout;
  for (const auto& lines : pages) {
    testing::PageSpec page;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      page.text.push_back({.x = 72, .y = 720.0f - 30.0f * i, .size = 12, .text = lines[i]});
    }
    layout.push_back(std::move(page));
  }
  auto path = testing::fresh_folder("names") / (name + ".pdf");
  testing::write_file(path, testing::build_pdf(layout));
  return path.string();
}

// "page:text@confidence" of each name hit, in the order of the scan.
std::vector<std::string> names_found(const std::string& path,
                                     const std::vector<std::string>& known = {}) {
  ScanRequest request;
  request.path = path;
  request.kinds = {"name"};
  request.names = known;
  auto hits = scan(request);
  EXPECT_TRUE(hits) << hits.error();
  std::vector<std::string> out;
  if (!hits) return out;
  for (const Hit& hit : *hits) {
    char confidence[8];
    std::snprintf(confidence, sizeof confidence, "%.2f", hit.confidence);
    out.push_back(std::to_string(hit.page) + ":" + hit.text + "@" + confidence);
  }
  return out;
}

TEST(DocumentNames, ALaterBareNameIsFoundAfterTheFullName) {
  std::string path = document_with(
      {{"Surname first: Ostrowe was not yet known here.", "Dear Ms. Imogen Ostrowe:"},
       {"We spoke with Ostrowe twice. Imogen agreed.", "Ostrowe's note and OSTROWE in capitals."},
       {"Hargreave arrived; Martin Ostrowe left.", "the ostrowe file, lower case"}},
      "bare-names");
  // The bare word before the full name on its own page counts too: the
  // document is read whole before the names are settled. Unknown words
  // without a sure name stay out, and lower-case words are never names.
  EXPECT_EQ(names_found(path), (std::vector<std::string>{
                                   "0:Imogen Ostrowe@0.99",
                                   "0:Ostrowe@0.80",
                                   "1:Ostrowe@0.80",
                                   "1:Imogen@0.80",
                                   "1:Ostrowe@0.80",
                                   "1:OSTROWE@0.80",
                                   "2:Martin Ostrowe@0.80",
                               }));
}

TEST(DocumentNames, AFullNameOfTheSetIsFoundWhereItStandsCapitalised) {
  std::string path = document_with({{"a note from Tamsk Ostrowe about tamsk ostrowe"}}, "set");
  // Two words no list knows make an unsure name, which the set makes sure.
  EXPECT_EQ(names_found(path), std::vector<std::string>{"0:Tamsk Ostrowe@0.60"});
  EXPECT_EQ(names_found(path, {"Tamsk Ostrowe", "", "\xff\xfe", "Jr."}),
            std::vector<std::string>{"0:Tamsk Ostrowe@0.80"});
}

}  // namespace
}  // namespace qm::detect
