/*
 * Checks how numbers, names and folders for produced files are made. Labels and cleaned names are
 * tested as plain text, while free names and new folders are tested against a real file system,
 * with names already taken, broken paths and several threads at once. The last group ties both
 * together: a budget in bytes is worked out for the output folder, and names that are too long are
 * shortened in the middle to fit it.
 */
#include "produce/naming.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <thread>

#include "fixtures/pdf_writer.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// The digits are a least width. With six of them, 1 becomes 000001, but 1000000 keeps its seven
// digits. Zero digits means no padding, and the last case is the largest 64-bit number.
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

// Reserved characters become one underscore each, while control characters vanish. From an escape
// sequence only the ESC byte goes, so "[31m" stays. U+0085 is a control character of two bytes and
// goes as a whole, but a byte that is not UTF-8 is kept.
TEST(SanitizeFileName, ReplacesTheNineReservedCharactersAndDropsControls) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b:c", "a_b_c"},
      {R"(\/:*?"<>|)", "_________"},
      {"ends with a dot.", "ends with a dot."},
      {" spaced ", " spaced "},
      {"tab\there", "tabhere"},
      {"\x1b[31mred\x1b[0m", "[31mred[0m"},
      {"line\r\nbreak", "linebreak"},
      {"next\xc2\x85line", "nextline"},
      {"bad \xff byte", "bad \xff byte"},
      {"Zoë – résumé", "Zoë – résumé"},
  };
  for (auto [name, clean] : cases) EXPECT_EQ(sanitize_file_name(name), clean) << name;
}

TEST(UniquePath, CountsPastTakenNames) {
  auto folder = testing::fresh_folder("unique-path");
  auto path = [&](std::string_view base, std::string_view ext) {
    auto found = unique_path(folder, base, ext);
    // A failure is turned into a path that cannot match, so the comparison fails and prints the
    // error.
    return found ? *found : std::filesystem::path("failed: " + found.error());
  };
  EXPECT_EQ(path("Production log", "csv"), folder / "Production log.csv");
  testing::write_file(folder / "Production log.csv", "");
  testing::write_file(folder / "Production log (2).csv", "");
  EXPECT_EQ(path("Production log", "csv"), folder / "Production log (3).csv");

  testing::write_file(folder / "Production 2024-03-07 0905", "");
  // An empty extension adds no dot. A plain file blocks the name just as a folder would.
  EXPECT_EQ(path("Production 2024-03-07 0905", ""), folder / "Production 2024-03-07 0905 (2)");
  // A link to nowhere still takes its name: writing through it would land elsewhere.
  std::filesystem::create_symlink(folder / "nowhere", folder / "linked.pdf");
  EXPECT_EQ(path("linked", "pdf"), folder / "linked (2).pdf");
}

// A NUL cuts every candidate back to the same taken name, which used to be
// counted past forever.
TEST(UniquePath, GivesUpWhenEveryNameIsTaken) {
  // The length of 5 keeps the NUL and the x in the string; without it the literal would end at
  // "DOC". The system reads a path only up to its NUL, so each counter added after it is lost.
  auto folder = testing::fresh_folder("unique-path-nul");
  testing::write_file(folder / "DOC", "");
  auto found = unique_path(folder, std::string("DOC\0x", 5), "");
  ASSERT_FALSE(found);
  EXPECT_NE(found.error().find("every name up to"), std::string::npos) << found.error();
  EXPECT_NE(found.error().find("(10000)"), std::string::npos) << found.error();

  auto dir = folder / "out";
  std::filesystem::create_directories(dir);
  // The NUL stands at the end of the parent, so whatever name follows, the system sees only the
  // existing folder `dir`.
  auto created = create_unique_folder(dir.string() + std::string(1, '\0'), "Production");
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().starts_with("Cannot create the output folder ")) << created.error();
  EXPECT_NE(created.error().find("every name up to"), std::string::npos) << created.error();
}

TEST(CreateUniqueFolder, NeverHandsTheSameFolderOutTwice) {
  // The parents are missing too, so the threads also race to create those.
  auto root = testing::fresh_folder("unique-folder") / "missing" / "parents";
  constexpr int kRacers = 8;
  // Sized before the threads start, and each one writes only its own element, so no lock is
  // needed. A failed call leaves its element empty.
  std::vector<std::filesystem::path> created(kRacers);
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i) {
    racers.emplace_back([&, i] {
      auto folder = create_unique_folder(root, "Production 2026-12-14 0930");
      if (folder) created[i] = *folder;
    });
  }
  for (auto& racer : racers) racer.join();
  // Sorting brings equal paths together for adjacent_find. An empty path from a failure sorts
  // first, where the checks on is_directory and front() catch it.
  std::sort(created.begin(), created.end());
  EXPECT_EQ(std::adjacent_find(created.begin(), created.end()), created.end());
  for (const auto& folder : created) EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  EXPECT_EQ(created.front(), root / "Production 2026-12-14 0930");
  // Eight threads take the plain name and the counters 2 to 8, so the last number shows that none
  // was skipped.
  EXPECT_TRUE(std::filesystem::exists(root / "Production 2026-12-14 0930 (8)"));
}

TEST(CreateUniqueFolder, FailureNamesTheFolderAndTheCause) {
  auto root = testing::fresh_folder("unique-folder-blocked");
  testing::write_file(root / "file", "");
  auto folder = create_unique_folder(root / "file", "Production");
  // A plain file stands where the parent folder should be, which Linux reports as error 20, not a
  // directory.
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("Cannot create the output folder " +
                                         (root / "file" / "Production").string() + ": "))
      << folder.error();
  EXPECT_NE(folder.error().find("(os error 20)"), std::string::npos) << folder.error();
}

TEST(CreateUniqueFolder, ReportsWhyTheOutputFolderCouldNotBeMade) {
  // mkdir in sysfs is refused even to root; the production folder's own
  // mkdir then only finds its parent missing, which is not the cause.
  if (!std::filesystem::is_directory("/sys/kernel")) GTEST_SKIP() << "no sysfs";
  auto folder = create_unique_folder("/sys/quillmarch-test/out", "Production");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with(
      "Cannot create the output folder /sys/quillmarch-test/out/Production: "))
      << folder.error();
  EXPECT_EQ(folder.error().find("No such file or directory"), std::string::npos) << folder.error();
}

constexpr std::size_t kRoomy = 255;

// Two numbers are joined by a hyphen when first and last differ, and a single label is used when
// they are the same.
TEST(OutputName, BatesRangeOrStemProduced) {
  Job by_bates;
  by_bates.bates.enabled = true;
  by_bates.name_by_bates = true;
  by_bates.bates.prefix = "ABC";
  by_bates.bates.digits = 4;
  // name_by_bates stays on in this copy. With numbering off there is no range to use, so the name
  // comes from the source instead.
  Job by_source = by_bates;
  by_source.bates.enabled = false;

  EXPECT_EQ(output_name(by_bates, "/in/a.pdf", 7, 9, 3, kRoomy), "ABC0007-ABC0009");
  EXPECT_EQ(output_name(by_bates, "/in/a.pdf", 10, 10, 1, kRoomy), "ABC0010");
  EXPECT_EQ(output_name(by_bates, "/in/a.pdf", 11, 11, 0, kRoomy), "ABC0011");
  // Only the last extension is dropped, and a leading dot does not begin one. The 0xFF byte
  // becomes U+FFFD, which takes three bytes.
  const std::pair<const char*, const char*> stems[] = {
      {"/in/report.final.pdf", "report.final (produced)"}, {"/in/.hidden", ".hidden (produced)"},
      {"/in/no-extension", "no-extension (produced)"},     {"/", " (produced)"},
      {"/in/bad\xff.pdf", "bad\xEF\xBF\xBD (produced)"},
  };
  for (auto [path, name] : stems) EXPECT_EQ(output_name(by_source, path, 1, 3, 3, kRoomy), name);
}

TEST(ShortenMiddle, CutsTheMiddleAtCharacterBoundaries) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string shortened;
  };
  // Limits are in bytes and the mark takes three. A limit of 7 leaves 4, two for each end, and 8
  // leaves 5, with the odd byte going to the front. With two-byte letters and a limit of 6, the
  // front gets one letter and the single byte left for the tail holds none.
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefghij", 7, "ab\u2026ij"},
      {"abcdefghij", 8, "abc\u2026ij"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9", 7, "\u00e9\u2026\u00e9"},  // two-byte characters
      {"\u00e9\u00e9\u00e9\u00e9", 6, "\u00e9\u2026"},
      {"abcdef", 2, "ab"},  // no room for the mark
      {"abcdef", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shorten_middle(c.text, c.max), c.shortened) << c.text << " to " << c.max;
  }
}

// A legal 250-byte source name, a 300-character prefix or suffix: the name
// fits the limit whole, in valid UTF-8, and keeps what tells files apart.
TEST(OutputName, LongNamesLoseTheirMiddleAndKeepNumbersAndTail) {
  constexpr std::size_t kBudget = 200;
  // The stem has 11 + 118 + 2 + 113 = 244 bytes, and " (produced)" adds 11, well over the budget
  // of 200. The cut has to fall between the kept start and the kept ending.
  std::string long_stem = "Deposition " + std::string(118, 'x') + "\u00e9" + std::string(113, 'y');
  Job by_source;
  std::string by_source_name =
      output_name(by_source, "/in/" + long_stem + ".pdf", 1, 3, 3, kBudget);
  EXPECT_LE(by_source_name.size(), kBudget);
  EXPECT_TRUE(by_source_name.starts_with("Deposition xx")) << by_source_name;
  EXPECT_TRUE(by_source_name.ends_with("yy (produced)")) << by_source_name;
  EXPECT_EQ(valid_utf8(by_source_name), by_source_name);

  struct Case {
    const char* what;
    std::string prefix, suffix;
    std::vector<std::string> kept;
  };
  // `kept` lists what must survive: both numbers, and a piece of the long part where the case asks
  // for it. Without the numbers, files of one production could end up with the same name.
  const Case cases[] = {
      {"long prefix", std::string(300, 'P'), "", {"PP", "000007-", "000009"}},
      {"long suffix", "DOC", std::string(300, 'S'), {"DOC000007", "DOC000009", "SS"}},
      {"both long", std::string(300, 'P'), std::string(300, 'S'), {"000007", "000009"}},
      {"multibyte prefix", std::string(150, 'a') + std::string(200, '\xc3'), "", {"000007"}},
  };
  for (const Case& c : cases) {
    Job job;
    job.bates.enabled = true;
    job.name_by_bates = true;
    // The run of 0xC3 bytes in the last case is not UTF-8, so the prefix is made valid first. This
    // gives a long run of multi-byte characters for the cut to fall in.
    job.bates.prefix = valid_utf8(c.prefix);
    job.bates.suffix = c.suffix;
    job.bates.digits = 6;
    std::string name = output_name(job, "/in/a.pdf", 7, 9, 3, kBudget);
    EXPECT_LE(name.size(), kBudget) << c.what;
    EXPECT_EQ(valid_utf8(name), name) << c.what;
    for (const std::string& part : c.kept) {
      EXPECT_NE(name.find(part), std::string::npos) << c.what << ": " << name;
    }
  }
}

TEST(OutputNameBudget, LeavesRoomForTheCounterAndTheExtension) {
  auto folder = testing::fresh_folder("name-budget");
  auto budget = output_name_budget(folder, "Production 2024-03-07 0905");
  ASSERT_TRUE(budget) << budget.error();
  // The longest stem, with the largest counter and ".pdf", is a legal name.
  std::string name = std::string(*budget, 'n') + " (10000).pdf";
  // The production folder also has its largest counter here, so the test uses the longest path
  // that the budget has to allow for.
  std::filesystem::create_directories(folder / "Production 2024-03-07 0905 (10000)");
  testing::write_file(folder / "Production 2024-03-07 0905 (10000)" / name, "");
  EXPECT_TRUE(std::filesystem::exists(folder / "Production 2024-03-07 0905 (10000)" / name));
  // One byte more is not.
  std::string longer = "n" + name;
  // Uses open() directly to get at errno. The refusal shows that the budget is exact, not merely
  // small enough.
  int fd = ::open((folder / longer).c_str(), O_WRONLY | O_CREAT, 0666);
  EXPECT_LT(fd, 0);
  EXPECT_EQ(errno, ENAMETOOLONG);
  if (fd >= 0) ::close(fd);

  // An output folder so deep that no useful name fits is refused up front.
  std::string deep = "/" + std::string(4000, 'd');
  // The folder is never created: the budget is refused from the length of the path, before
  // anything is produced.
  auto refused = output_name_budget(deep, "Production 2024-03-07 0905");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("File name too long (os error 36)"), std::string::npos)
      << refused.error();
}

}  // namespace
}  // namespace qm::produce
