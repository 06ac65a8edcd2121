#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/jpeg_reader.h"
#include "fixtures/process.h"
#include "fixtures/sample_files.h"
#include "util/json.h"

namespace qm {
namespace {

using testing::run_process;
using testing::sample_files;

TEST(CallFrontEnd, PrintsTheJsonResult) {
  Json args = Json::object();
  args["path"] = sample_files().blank_then_text;
  auto result = run_process({QUILLMARCH_EXE, "call", "doc_info", to_compact(args)});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  auto info = parse_json(result.out);
  ASSERT_TRUE(info) << result.out;
  EXPECT_EQ((*info)["pages"].size(), 2u);
  EXPECT_EQ((*info)["scanned"], false);
}

TEST(CallFrontEnd, WritesImagesToTheOutFile) {
  auto out = std::filesystem::path(sample_files().text3).parent_path() / "page.jpg";
  Json args = Json::object();
  args["path"] = sample_files().text3;
  args["page"] = 1;
  args["width"] = 300;
  auto result =
      run_process({QUILLMARCH_EXE, "call", "page_image", to_compact(args), "--out", out.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.out.empty());
  std::ifstream file(out, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  auto image = testing::decode_jpeg(bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 300);
  EXPECT_EQ(image->height, 425);  // 842 * 300 / 595 = 424.5, rounded half away from zero
}

TEST(CallFrontEnd, ProductionProgressGoesToStandardErrorAsJsonLines) {
  auto out = std::filesystem::path(sample_files().text3).parent_path() / "cli-production";
  Json job = {{"docs", Json::array({{{"path", sample_files().text3}}})},
              {"bates", Json::array({true, "CLI", 1, 3, "", "br", 10, 18})},
              {"out_dir", out.string()},
              {"name_by_bates", true},
              {"dpi", 100}};
  auto result = run_process({QUILLMARCH_EXE, "call", "produce", to_compact({{"job", job}})});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto report = parse_json(result.out);
  ASSERT_TRUE(report) << result.out;
  EXPECT_TRUE(std::filesystem::exists((*report)["files"][0]["output"].get<std::string>()));
  EXPECT_TRUE((*report)["files"][0]["output"].get<std::string>().ends_with("/CLI001-CLI003.pdf"));
  EXPECT_EQ(result.err,
            "{\"file\":0,\"files\":1,\"page\":1,\"pages\":3}\n"
            "{\"file\":0,\"files\":1,\"page\":2,\"pages\":3}\n"
            "{\"file\":0,\"files\":1,\"page\":3,\"pages\":3}\n");
}

TEST(CallFrontEnd, FailuresExitNonZeroWithTheMessageOnStandardError) {
  struct Case {
    std::vector<std::string> argv;
    int exit_code;
    std::string err;
  };
  Json missing = Json::object();
  missing["path"] = sample_files().missing;
  const Case cases[] = {
      {{QUILLMARCH_EXE, "call", "doc_info", to_compact(missing)},
       1,
       "Could not open this PDF (No such file or directory (os error 2)).\n"},
      {{QUILLMARCH_EXE, "call", "Scan", "{}"}, 1, "Command Scan not found\n"},
      {{QUILLMARCH_EXE, "call", "doc_info"}, 1, "command doc_info missing required key path\n"},
      {{QUILLMARCH_EXE, "call", "doc_info", "{\"path\":"}, 2, ""},
  };
  for (const Case& c : cases) {
    auto result = run_process(c.argv);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.argv[2];
    EXPECT_TRUE(result.out.empty());
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
    }
  }
}

}  // namespace
}  // namespace qm
