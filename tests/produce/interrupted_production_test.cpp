#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "produce/produced_file.h"
#include "util/json.h"

// The real program, interrupted the ways a production can be in the field:
// killed, out of room for a file, and pointed at a folder it cannot write.
namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using testing::PageSpec;

class InterruptedProduction : public ::testing::Test {
 protected:
  fs::path folder =
      testing::fresh_folder(std::string("interrupted-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());

  // A PDF of `pages` pages; with `noise_side`, each page carries a picture
  // that many pixels square, so its copy takes that long to write.
  std::string source(const std::string& name, int pages, int noise_side = 0) {
    std::vector<PageSpec> layout(pages,
                                 PageSpec{.text = {{.text = name}}, .noise_side = noise_side});
    auto path = folder / name;
    testing::write_file(path, testing::build_pdf(layout));
    return path.string();
  }

  std::string produce_args(const std::vector<std::string>& paths, const fs::path& out_dir) {
    Json docs = Json::array();
    for (const std::string& path : paths) docs.push_back({{"path", path}});
    Json job = {{"docs", docs},
                {"bates", Json::array({false, "DOC", 1, 6, "", "br", 10, 18})},
                {"out_dir", out_dir.string()},
                {"name_by_bates", false},
                {"dpi", 100}};
    return to_compact({{"job", job}});
  }

  // The program with its own settings folder, through `env`.
  std::vector<std::string> with_environment(std::vector<std::string> argv) {
    std::vector<std::string> full = {"env", "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                     "HOME=" + folder.string()};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
  }

  static std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static fs::path production_folder_in(const fs::path& out) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(out, error)) {
      if (entry.path().filename().string().starts_with("Production ")) return entry.path();
    }
    return {};
  }
};

// Killed while a produced file is being written, at the first file and at
// the third: every PDF in the folder is whole, and the folder says the
// production did not finish.
TEST_F(InterruptedProduction, AKillMidWriteLeavesNoDamagedPdf) {
  std::vector<std::string> sources;
  for (int i = 0; i < 4; ++i)
    sources.push_back(source("doc" + std::to_string(i) + ".pdf", 2, 1400));

  for (std::size_t kill_at : {1u, 3u}) {
    fs::path out = folder / ("out-" + std::to_string(kill_at));
    testing::BackgroundProcess child(
        with_environment({QUILLMARCH_EXE, "call", "produce", produce_args(sources, out)}),
        folder / "child.log");
    ASSERT_TRUE(child.started());

    // As soon as the folder holds `kill_at` entries beside the marker, the
    // last of them is a file being written.
    fs::path made;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!child.ended() && std::chrono::steady_clock::now() < give_up) {
      if (made.empty()) made = production_folder_in(out);
      std::error_code error;
      std::size_t entries = 0;
      bool marked = false;
      for (const auto& entry : fs::directory_iterator(made, error)) {
        if (entry.path().filename() == "INCOMPLETE.txt") {
          marked = true;
        } else {
          ++entries;
        }
      }
      if (marked && entries >= kill_at) {
        child.signal_group(SIGKILL);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(child.wait(), -SIGKILL) << "the production ended before it was killed at " << kill_at
                                      << ": " << testing::read_bytes(folder / "child.log");
    ASSERT_FALSE(made.empty());

    EXPECT_TRUE(fs::exists(made / "INCOMPLETE.txt")) << kill_at;
    int pdfs = 0;
    for (const std::string& name : names_in(made)) {
      if (!name.ends_with(".pdf")) continue;
      ++pdfs;
      auto check = testing::run_process({"qpdf", "--check", (made / name).string()});
      EXPECT_EQ(check.exit_code, 0)
          << name << " after a kill at " << kill_at << ": " << check.out << check.err;
    }
    EXPECT_LT(pdfs, 4) << kill_at;

    // The next production into the same folder removes the batches the
    // kill left behind, and only those.
    auto next = testing::run_process(
        with_environment({QUILLMARCH_EXE, "call", "produce", produce_args({sources[0]}, out)}));
    ASSERT_EQ(next.exit_code, 0) << next.err;
    for (const std::string& name : names_in(made)) {
      EXPECT_FALSE(name.starts_with(".pages-")) << name << " after a kill at " << kill_at;
    }
    EXPECT_TRUE(fs::exists(made / "INCOMPLETE.txt")) << kill_at;
  }
}

// A write that fails part-way (here the file-size limit, which binds root
// too): the error names the file, and no part of it is left.
TEST_F(InterruptedProduction, AFailedWriteLeavesNoPartialFile) {
  std::string small = source("small.pdf", 1);
  std::string big = source("big.pdf", 1, 1000);
  fs::path out = folder / "out";
  // An ignored SIGXFSZ makes an oversized write fail with EFBIG instead of
  // killing the program; the limit (in blocks) admits the small file only.
  auto result = testing::run_process(
      with_environment({"sh", "-c", "trap '' XFSZ; ulimit -f 256; exec \"$0\" call produce \"$1\"",
                        QUILLMARCH_EXE, produce_args({small, big}, out)}));
  EXPECT_EQ(result.exit_code, 1) << result.err;
  fs::path made = production_folder_in(out);
  ASSERT_FALSE(made.empty()) << result.err;
  EXPECT_TRUE(result.err.ends_with("Cannot write " + (made / "big (produced).pdf").string() +
                                   ": File too large (os error 27)\n"))
      << result.err;
  EXPECT_EQ(names_in(made), (std::vector<std::string>{"INCOMPLETE.txt", "small (produced).pdf"}));
  auto check = testing::run_process({"qpdf", "--check", (made / "small (produced).pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

// An output folder on a read-only file system: the message gives that
// cause, not the missing folder it leaves behind.
TEST_F(InterruptedProduction, AReadOnlyOutputFolderSaysWhy) {
  fs::path read_only = folder / "read-only";
  fs::create_directories(read_only);
  auto result = testing::run_process(with_environment(
      {"unshare", "--mount", "--propagation", "private", "sh", "-c",
       "mount -t tmpfs -o ro none \"$1\" 2>/dev/null || exit 77; exec \"$0\" call produce \"$2\"",
       QUILLMARCH_EXE, read_only.string(), produce_args({source("a.pdf", 1)}, read_only / "out")}));
  if (result.exit_code == 77 || result.err.starts_with("unshare")) {
    GTEST_SKIP() << "cannot mount a read-only file system here: " << result.err;
  }
  EXPECT_EQ(result.exit_code, 1) << result.err;
  std::string expected_start =
      "Cannot create the output folder " + (read_only / "out" / "Production ").string();
  EXPECT_TRUE(result.err.starts_with(expected_start)) << result.err;
  EXPECT_TRUE(result.err.ends_with(": Read-only file system (os error 30)\n")) << result.err;
}

}  // namespace
}  // namespace qm::produce
