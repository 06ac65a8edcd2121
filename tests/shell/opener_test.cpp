/*
 * Checks two decisions made before anything is handed to the desktop: may_open says whether a path
 * may be opened, and folder_showing gives the folder to open when a path is to be revealed. Both
 * are tried on real files, folders, links and pipes in a fresh folder, because the answers depend
 * on what is on disk as well as on the path's text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/pdf_writer.h"
#include "shell/desktop_opener.h"
#include "shell/native_services.h"

namespace qm::shell {
namespace {

using namespace std::string_literals;

TEST(Opener, OpensFoldersAndDocumentsButNothingRunnable) {
  auto folder = testing::fresh_folder("opener");
  for (const char* name :
       {"a.pdf", "B.PDF", "log.csv", "run.sh", "app.desktop", "tool", "a.pdf.exe"}) {
    testing::write_file(folder / name, "x");
  }
  struct Case {
    std::string path;
    bool opens;
  };
  // Letter case does not matter in an extension, and only the last one counts: a.pdf.exe is
  // refused as an exe. The s suffix on the NUL literal keeps the bytes after the NUL; without it
  // nothing would be appended to run.sh.
  const Case cases[] = {
      {folder, true},
      {folder / "a.pdf", true},
      {folder / "B.PDF", true},
      {folder / "log.csv", true},
      {folder / "run.sh", false},
      {folder / "app.desktop", false},
      {folder / "tool", false},
      {folder / "a.pdf.exe", false},
      {folder / "missing.pdf", false},
      // The file system reads only up to the NUL, which would be run.sh.
      {(folder / "run.sh").string() + "\0.pdf"s, false},
  };
  for (const Case& c : cases) EXPECT_EQ(may_open(c.path), c.opens) << c.path;
}

TEST(Opener, RevealingOpensOnlyAnExistingFolder) {
  auto folder = testing::fresh_folder("reveal");
  std::filesystem::create_directories(folder / "sub");
  testing::write_file(folder / "a.pdf", "x");
  testing::write_file(folder / "sub" / "b.csv", "x");
  // The pipe has an ordinary document name, so it can be refused only for its file type.
  ASSERT_EQ(::mkfifo((folder / "pipe.pdf").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "sub" / "b.csv", folder / "link.csv");
  std::filesystem::create_symlink(folder / "gone.pdf", folder / "dangling.pdf");

  // The folder opened, or the refusal.
  struct Case {
    std::string path;
    std::string shown;
  };
  // Links are followed to see whether the target exists, so dangling.pdf gives the same error as a
  // missing file.
  const std::string missing = "Could not show it: No such file or directory (os error 2)";
  const std::string below_file = "Could not show it: Not a directory (os error 20)";
  const std::string special = "Could not show it: it is not a file or folder.";
  const std::string relative = "Could not show it: the path is not absolute.";
  const Case cases[] = {
      {folder, folder},
      {folder / "sub", folder / "sub"},
      {folder / "a.pdf", folder},
      {folder / "sub" / "b.csv", folder / "sub"},
      // A link is shown where it lies, not where it points.
      {folder / "link.csv", folder},
      // The fault: a path below a file made the fallback open the file itself.
      {folder / "a.pdf" / "child.pdf", below_file},
      {(folder / "a.pdf").string() + "/", below_file},
      {folder / "missing.pdf", missing},
      {folder / "dangling.pdf", missing},
      {folder / "pipe.pdf", special},
      {"/dev/null", special},
      {"a.pdf", relative},
      {"", relative},
      {(folder / "a.pdf").string() + "\0/x"s, "Could not show it: the path holds a NUL character."},
  };
  for (const Case& c : cases) {
    auto shown = folder_showing(c.path);
    // Both the folder and the refusal are strings, so one comparison also catches a success where
    // a refusal was due.
    EXPECT_EQ(shown ? *shown : shown.error(), c.shown) << c.path;
  }
}

}  // namespace
}  // namespace qm::shell
