#include "produce/naming.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "fixtures/pdf_writer.h"

namespace qm::produce {
namespace {

TEST(BatesLabel, PadsButNeverCuts) {
  struct Case {
    std::string prefix, suffix;
    std::uint64_t digits, n;
    const char* label;
  };
  const Case cases[] = {
      {"DOC", "", 6, 1, "DOC000001"},
      {"ABC", "-X", 4, 7, "ABC0007-X"},
      {"ABC", "-X", 6, 1000000, "ABC1000000-X"},
      {"", "", 1, 0, "0"},
      {"P", "", 0, 42, "P42"},
      {"", "", 20, 18446744073709551615ull, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    Bates bates;
    bates.prefix = c.prefix;
    bates.suffix = c.suffix;
    bates.digits = c.digits;
    EXPECT_EQ(bates_label(bates, c.n), c.label);
  }
}

TEST(SanitizeFileName, ReplacesTheNineReservedCharactersOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b:c", "a_b_c"},
      {R"(\/:*?"<>|)", "_________"},
      {"ends with a dot.", "ends with a dot."},
      {" spaced ", " spaced "},
      {"tab\there", "tab\there"},
      {"Zoë – résumé", "Zoë – résumé"},
  };
  for (auto [name, clean] : cases) EXPECT_EQ(sanitize_file_name(name), clean) << name;
}

TEST(UniquePath, CountsPastTakenNames) {
  auto folder = testing::fresh_folder("unique-path");
  EXPECT_EQ(unique_path(folder, "Production log", "csv"), folder / "Production log.csv");
  testing::write_file(folder / "Production log.csv", "");
  testing::write_file(folder / "Production log (2).csv", "");
  EXPECT_EQ(unique_path(folder, "Production log", "csv"), folder / "Production log (3).csv");

  testing::write_file(folder / "Production 2024-03-07 0905", "");
  EXPECT_EQ(unique_path(folder, "Production 2024-03-07 0905", ""),
            folder / "Production 2024-03-07 0905 (2)");
  // A link to nowhere still takes its name: writing through it would land elsewhere.
  std::filesystem::create_symlink(folder / "nowhere", folder / "linked.pdf");
  EXPECT_EQ(unique_path(folder, "linked", "pdf"), folder / "linked (2).pdf");
}

TEST(CreateUniqueFolder, NeverHandsTheSameFolderOutTwice) {
  auto root = testing::fresh_folder("unique-folder") / "missing" / "parents";
  constexpr int kRacers = 8;
  std::vector<std::filesystem::path> created(kRacers);
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i) {
    racers.emplace_back([&, i] {
      auto folder = create_unique_folder(root, "Production 2026-12-14 0930");
      if (folder) created[i] = *folder;
    });
  }
  for (auto& racer : racers) racer.join();
  std::sort(created.begin(), created.end());
  EXPECT_EQ(std::adjacent_find(created.begin(), created.end()), created.end());
  for (const auto& folder : created) EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  EXPECT_EQ(created.front(), root / "Production 2026-12-14 0930");
  EXPECT_TRUE(std::filesystem::exists(root / "Production 2026-12-14 0930 (8)"));
}

TEST(CreateUniqueFolder, FailureNamesTheFolderAndTheCause) {
  auto root = testing::fresh_folder("unique-folder-blocked");
  testing::write_file(root / "file", "");
  auto folder = create_unique_folder(root / "file", "Production");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("Cannot create the output folder " +
                                         (root / "file" / "Production").string() + ": "))
      << folder.error();
  EXPECT_NE(folder.error().find("(os error 20)"), std::string::npos) << folder.error();
}

TEST(OutputName, BatesRangeOrStemProduced) {
  Job by_bates;
  by_bates.bates.enabled = true;
  by_bates.name_by_bates = true;
  Job by_source = by_bates;
  by_source.bates.enabled = false;

  EXPECT_EQ(output_name(by_bates, "/in/a.pdf", "ABC0007", "ABC0009", 3), "ABC0007-ABC0009");
  EXPECT_EQ(output_name(by_bates, "/in/a.pdf", "ABC0010", "ABC0010", 1), "ABC0010");
  EXPECT_EQ(output_name(by_bates, "/in/a.pdf", "ABC0011", "ABC0011", 0), "ABC0011");
  const std::pair<const char*, const char*> stems[] = {
      {"/in/report.final.pdf", "report.final (produced)"}, {"/in/.hidden", ".hidden (produced)"},
      {"/in/no-extension", "no-extension (produced)"},     {"/", " (produced)"},
      {"/in/bad\xff.pdf", "bad\xEF\xBF\xBD (produced)"},
  };
  for (auto [path, name] : stems) EXPECT_EQ(output_name(by_source, path, "X", "Y", 3), name);
}

}  // namespace
}  // namespace qm::produce
