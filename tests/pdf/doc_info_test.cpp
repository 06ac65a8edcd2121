/*
 * Compares what doc_info returns for the shared sample files with values worked out on the spot:
 * page sizes, byte count, fingerprint, scanned flag, path and name. One test checks the whole
 * compact JSON, the others single fields. Failure texts are matched in full, so a changed word in
 * a message fails here.
 */
#include "pdf/doc_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/process.h"
#include "fixtures/sample_files.h"

namespace qm::pdf {
namespace {

using testing::sample_files;

TEST(DocInfo, ReportsEveryPageInOrderWithItsSizeAndTheFilesFingerprint) {
  auto info = doc_info(sample_files().text3);
  ASSERT_TRUE(info) << info.error();
  // The sha256sum program serves as a second, independent implementation of the hash. Its output
  // starts with the 64 hex digits, followed by the file name, hence the substr below.
  auto digest = testing::run_process({"sha256sum", sample_files().text3});
  ASSERT_EQ(digest.exit_code, 0) << digest.err;
  // Matching the whole string also pins key order and number format, such as 612.0 rather than
  // 612.
  EXPECT_EQ(
      to_compact(to_json(*info)),
      R"({"path":")" + sample_files().text3 + R"(","name":"text3.pdf","bytes":)" +
          std::to_string(std::filesystem::file_size(sample_files().text3)) + R"(,"sha256":")" +
          digest.out.substr(0, 64) +
          R"(","pages":[{"w":612.0,"h":792.0},{"w":595.0,"h":842.0},{"w":300.0,"h":200.0}],"scanned":false})");
}

TEST(DocInfo, ScannedOnlyWhenNoPageHasText) {
  struct Case {
    std::string path;
    bool scanned;
  };
  const Case cases[] = {{sample_files().scanned, true},
                        {sample_files().blank_then_text, false},
                        {sample_files().text3, false}};
  for (const Case& c : cases) {
    auto info = doc_info(c.path);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->scanned, c.scanned) << c.path;
  }
}

TEST(DocInfo, RotatedPagesReportTheirDisplayedSize) {
  auto info = doc_info(sample_files().rotated);
  ASSERT_TRUE(info) << info.error();
  ASSERT_EQ(info->pages.size(), 1u);
  EXPECT_EQ(info->pages[0].w, 792.0f);
  EXPECT_EQ(info->pages[0].h, 612.0f);
}

TEST(DocInfo, FailuresReadAsTheirCause) {
  struct Case {
    std::string path;
    std::string message;
  };
  // The last case asks for the folder that would hold the missing file: it exists, so opening it
  // fails as a directory, not as absent.
  const Case cases[] = {
      {sample_files().missing, "Could not open this PDF (No such file or directory (os error 2))."},
      {sample_files().not_a_pdf,
       "Could not open this PDF (not a PDF file, or the file is damaged)."},
      {sample_files().user_password,
       "This PDF is password-protected. Remove the password and open it again."},
      {std::filesystem::path(sample_files().missing).parent_path().string(),
       "Could not open this PDF (Is a directory (os error 21))."},
  };
  for (const Case& c : cases) {
    auto info = doc_info(c.path);
    ASSERT_FALSE(info) << c.path;
    EXPECT_EQ(info.error(), c.message);
  }
}

TEST(DocInfo, ARestrictedPdfThatNeedsNoPasswordOpens) {
  auto info = doc_info(sample_files().owner_restricted);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->pages.size(), 3u);
  EXPECT_FALSE(info->scanned);
}

TEST(DocInfo, PathIsEchoedUnchangedAndNamedByItsFinalComponent) {
  auto folder = std::filesystem::path(sample_files().text3).parent_path();
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.parent_path());
  // The leading "./" and the doubled slash would both vanish if the path were normalised on its
  // way through.
  std::string relative = "./" + folder.filename().string() + "//text3.pdf";
  auto info = doc_info(relative);
  // The working directory belongs to the whole process, so it is put back before the first ASSERT,
  // which could leave the test early.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->path, relative);
  EXPECT_EQ(info->name, "text3.pdf");
}

}  // namespace
}  // namespace qm::pdf
