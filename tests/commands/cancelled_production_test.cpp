/*
 * Checks how the leftovers of a cancelled production are cleared up: which folder names count as a
 * production's, and when a folder may be deleted. The cleanup tests share one order: a fresh
 * output folder, before_start, then the folders a production might make, then remove_made_folder
 * with how far the production got. What the output folder holds afterwards tells what was removed.
 * When it is unclear whose folder it is, the folder must stay.
 */
#include "commands/cancelled_production.h"

#include <gtest/gtest.h>

#include "commands/production_jobs.h"
#include "fixtures/pdf_writer.h"

namespace qm::commands {
namespace {

namespace fs = std::filesystem;

TEST(CancelledProduction, ReadsTheTimeOfProductionFolderNamesOnly) {
  // The counter may have several digits but may not be 0, and its bracket must be closed; nothing
  // may stand before or after the name. The last case passes its length, 26 characters plus the
  // NUL, because a plain literal would end at the NUL and become the valid name.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Production 2026-12-14 2106", "2026-12-14 2106"},
      {"Production 2026-12-14 2106 (2)", "2026-12-14 2106"},
      {"Production 2026-12-14 2106 (10000)", "2026-12-14 2106"},
      {"Production 2026-12-14 2106 (0)", std::nullopt},
      {"Production 2026-12-14 2106 (2", std::nullopt},
      {"Production 2026-12-14 2106.pdf", std::nullopt},
      {"production 2026-12-14 2106", std::nullopt},
      {"Production 2026-12-14", std::nullopt},
      {"My Production 2026-12-14 2106", std::nullopt},
      {std::string("Production 2026-12-14 2106\0", 27), std::nullopt},
  };
  for (const auto& [name, time] : cases) EXPECT_EQ(production_folder_time(name), time) << name;
}

// What the output folder holds when the production is cancelled, and which
// folder, if any, must go.
TEST(CancelledProduction, RemovesOnlyTheOneFolderItCanTellIsThisProductions) {
  // A folder name for this very minute, as a production started now names it.
  auto now_name = [](const std::string& counter) {
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "Production %Y-%m-%d %H%M", &local);
    return std::string(text) + counter;
  };
  // Folders are named by counter; the minute is read as each case runs.
  struct Folder {
    std::string counter;
    bool marker;
    std::string marker_text = "This production is not complete.\n";
  };
  struct Case {
    const char* what;
    std::vector<Folder> made;  // after the start
    Reached reached;
    std::optional<std::string> removed;  // the counter of the folder that goes
  };
  const std::string cancelled =
      "This production is not complete.\n\nThe production was cancelled.\n";
  const Case cases[] = {
      {"one new unfinished folder, a page made", {{" (2)", true}}, Reached::APage, " (2)"},
      {"one new folder whose marker records the cancel",
       {{" (2)", true, cancelled}},
       Reached::NoPage,
       " (2)"},
      {"one new unfinished folder, no page made: another copy's, perhaps",
       {{" (2)", true}},
       Reached::NoPage,
       std::nullopt},
      {"two new unfinished folders",
       {{" (2)", true}, {" (3)", true, cancelled}},
       Reached::APage,
       std::nullopt},
      {"a finished folder", {{" (2)", false}}, Reached::APage, std::nullopt},
  };
  for (const Case& c : cases) {
    auto out = testing::fresh_folder("cancelled-production");
    // Before the start: an unfinished production that is not this one.
    testing::write_file(out / now_name("") / "INCOMPLETE.txt", cancelled);
    // Taken after the earlier folder exists and before the new ones are made, so that the earlier
    // one is not a candidate in spite of its marker and fitting name.
    auto cleanup = CancelledProductionCleanup::before_start(out);
    // Read once, so that the folders of a case share one minute even if the clock moves on while
    // they are made.
    std::string base = now_name("");
    for (const Folder& folder : c.made) {
      fs::path made = out / (base + folder.counter);
      testing::write_file(made / "A.pdf", "%PDF");
      if (folder.marker) testing::write_file(made / "INCOMPLETE.txt", folder.marker_text);
    }
    auto before = testing::names_in(out);

    ASSERT_TRUE(cleanup.remove_made_folder(c.reached)) << c.what;
    auto expected = before;
    // The earlier folder stays among the expected names in each case; with the counter " (2)" only
    // base + " (2)" is taken out.
    if (c.removed) std::erase(expected, base + *c.removed);
    EXPECT_EQ(testing::names_in(out), expected) << c.what;
  }

  // Named for another time, or not as productions are named.
  for (const std::string name : {"Production 2001-01-01 0000", "Exhibits"}) {
    auto out = testing::fresh_folder("cancelled-production");
    auto cleanup = CancelledProductionCleanup::before_start(out);
    // The marker records a cancel and a page was made, so only the name is left to keep this
    // folder.
    testing::write_file(out / name / "INCOMPLETE.txt", cancelled);
    ASSERT_TRUE(cleanup.remove_made_folder(Reached::APage)) << name;
    EXPECT_TRUE(fs::is_directory(out / name)) << name;
  }
}

TEST(CancelledProduction, NeverFollowsALinkOutOfTheOutputFolder) {
  auto root = testing::fresh_folder("cancelled-link");
  auto out = root / "out";
  auto elsewhere = root / "elsewhere";
  fs::create_directories(out);
  testing::write_file(elsewhere / "INCOMPLETE.txt", "The production was cancelled.");
  auto cleanup = CancelledProductionCleanup::before_start(out);
  std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[32];
  std::strftime(name, sizeof name, "Production %Y-%m-%d %H%M", &local);
  // The link is named for the current minute, appears after the start and leads to a marker that
  // records a cancel, so only its being a link speaks against removal. Following it would delete
  // the files in elsewhere.
  fs::create_directory_symlink(elsewhere, out / name);

  ASSERT_TRUE(cleanup.remove_made_folder(Reached::APage));
  EXPECT_TRUE(fs::is_regular_file(elsewhere / "INCOMPLETE.txt"));
  EXPECT_TRUE(fs::is_symlink(out / name));
}

}  // namespace
}  // namespace qm::commands
