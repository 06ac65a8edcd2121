#include <gtest/gtest.h>

#include "fixtures/pdf_writer.h"
#include "shell/native_services.h"

namespace qm::shell {
namespace {

TEST(Opener, OpensFoldersAndDocumentsButNothingRunnable) {
  auto folder = testing::fresh_folder("opener");
  for (const char* name :
       {"a.pdf", "B.PDF", "log.csv", "run.sh", "app.desktop", "tool", "a.pdf.exe"}) {
    testing::write_file(folder / name, "x");
  }
  struct Case {
    std::filesystem::path path;
    bool opens;
  };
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
  };
  for (const Case& c : cases) EXPECT_EQ(may_open(c.path.string()), c.opens) << c.path;
}

}  // namespace
}  // namespace qm::shell
