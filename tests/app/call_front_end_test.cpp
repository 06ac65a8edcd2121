/*
 * Runs the built program as a child process with `call`, a command name and JSON arguments, then
 * checks its exit code, standard output, standard error and the files it leaves. A successful call
 * answers with JSON on standard output or writes to the file named by `--out`; a failed one exits
 * with 1, prints nothing on standard output and explains itself on standard error. Variables that
 * a case depends on are passed through `env`, so they change for the child alone and the test
 * process keeps its own environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/hostile_pdfs.h"
#include "fixtures/jpeg_reader.h"
#include "fixtures/pdf_writer.h"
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
  // An ASSERT, since the lines below dereference the answer and must not run without one.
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
  // With `--out` the image goes to the file alone, so nothing may be printed here.
  EXPECT_TRUE(result.out.empty());
  std::ifstream file(out, std::ios::binary);
  // The empty braces make the end-of-stream iterator, so the file is read to its end, bytes that
  // look like white space included.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  auto image = testing::decode_jpeg(bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 300);
  EXPECT_EQ(image->height, 425);  // 842 * 300 / 595 = 424.5, rounded half away from zero
}

TEST(CallFrontEnd, ProductionProgressGoesToStandardErrorAsJsonLines) {
  auto out = std::filesystem::path(sample_files().text3).parent_path() / "cli-production";
  // The `bates` record comes in its array form, where position tells the members apart. Over the
  // three pages of this sample, "CLI", 1 and 3 lead to the range CLI001-CLI003 in the file name
  // checked below.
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
  // Only the end of the path is compared, because the production gets a folder of its own under
  // `out_dir` whose full name the test does not know.
  EXPECT_TRUE((*report)["files"][0]["output"].get<std::string>().ends_with("/CLI001-CLI003.pdf"));
  // One line per page, then the check's lines, the last with the file checked.
  const std::string pages =
      "{\"file\":0,\"files\":1,\"page\":1,\"pages\":3}\n"
      "{\"file\":0,\"files\":1,\"page\":2,\"pages\":3}\n"
      "{\"file\":0,\"files\":1,\"page\":3,\"pages\":3}\n";
  // `file` counts from 0 while `page` counts from 1. What stands between these lines and the last
  // one is not compared, so the number of check lines in between is left open.
  ASSERT_TRUE(result.err.starts_with(pages)) << result.err;
  EXPECT_TRUE(result.err.ends_with(
      "{\"file\":0,\"files\":1,\"page\":3,\"pages\":3,\"phase\":\"check\",\"checked\":1,"
      "\"checked_pages\":3,\"check_pages\":3}\n"))
      << result.err;
}

TEST(CallFrontEnd, FailuresExitNonZeroWithTheMessageOnStandardError) {
  struct Case {
    std::vector<std::string> argv;
    int exit_code;
    // Empty when only the start of the message is compared, as the rest is the JSON library's own
    // wording.
    std::string err;
  };
  Json missing = Json::object();
  missing["path"] = sample_files().missing;
  // In turn: a file that does not exist, an unknown command, absent arguments, arguments cut off
  // in the middle, no command at all, and a value the command refuses.
  const Case cases[] = {
      {{QUILLMARCH_EXE, "call", "doc_info", to_compact(missing)},
       1,
       "Could not open this PDF (No such file or directory (os error 2)).\n"},
      {{QUILLMARCH_EXE, "call", "Scan", "{}"}, 1, "Command Scan not found\n"},
      {{QUILLMARCH_EXE, "call", "doc_info"}, 1, "command doc_info missing required key path\n"},
      {{QUILLMARCH_EXE, "call", "doc_info", "{\"path\":"}, 1, ""},
      {{QUILLMARCH_EXE, "call"}, 1, "usage: quillmarch call <command> [json-args] [--out FILE]\n"},
      {{QUILLMARCH_EXE, "call", "set_output_root", R"({"path":"out"})"},
       1,
       "invalid args `path` for command `set_output_root`: the output folder must be an absolute "
       "path: out\n"},
  };
  for (const Case& c : cases) {
    auto result = run_process(c.argv);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.argv[2];
    EXPECT_TRUE(result.out.empty());
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
    } else {
      EXPECT_TRUE(result.err.starts_with("The arguments are not valid JSON: ")) << result.err;
    }
  }
}

// A page whose copy never ends in the engine: the watchdog ends the
// production with the file and page named, and the call fails.
TEST(CallFrontEnd, AProductionThatHangsInTheEngineFailsWithinTheTimeout) {
  auto folder = testing::fresh_folder("cli-hang");
  auto loop = testing::write_page_tree_loop(folder / "loop.pdf");
  // Stops here when the fixture could not be made, so that its absence is not taken for a failure
  // of the program.
  ASSERT_FALSE(loop.empty()) << "qpdf could not make the fixture";
  Json job = {{"docs", Json::array({{{"path", loop}}})},
              {"bates", Json::array({true, "L", 1, 3, "", "br", 10, 18})},
              {"out_dir", (folder / "out").string()},
              {"name_by_bates", true},
              {"dpi", 100}};
  // The low timeout keeps the wait short, since the call can only end once the watchdog gives up
  // on the page.
  auto result = run_process({"env", "QUILLMARCH_ENGINE_TIMEOUT=2", QUILLMARCH_EXE, "call",
                             "produce", to_compact({{"job", job}})});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.out.empty()) << result.out;
  // The exact match also shows that no progress line came first: the page that hangs is page 1, so
  // none had finished.
  EXPECT_EQ(result.err,
            "loop.pdf, page 1: the PDF engine stopped responding, so this file cannot be "
            "processed.\n");
}

TEST(CallFrontEnd, DeeplyNestedArgumentsAreRefusedWithoutCrashing) {
  // Close to the largest single argument the kernel passes (128 KiB).
  std::string args = R"({"job":)" + std::string(65000, '[') + std::string(65000, ']') + "}";
  // The argument has 7 characters before the brackets, 130000 brackets and 1 after them: 130008
  // bytes, under the 131072 of the limit. The object is at depth 0, so the 64th opening bracket
  // arrives at depth 64 and is refused there, long before the nesting ends.
  auto result = run_process({QUILLMARCH_EXE, "call", "produce", args});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "The arguments are not valid JSON: nesting deeper than 64 levels\n");
  EXPECT_TRUE(result.out.empty());
}

// A home folder whose name is not UTF-8 is still a home folder: the real
// folders are used, and the answers show the name with U+FFFD in place of
// the bytes that JSON cannot carry.
TEST(CallFrontEnd, AHomeWhoseNameIsNotUtf8) {
  auto root = testing::fresh_folder("odd-home");
  // 0xE9 announces a three-byte sequence, but no continuation bytes follow it, so the name is
  // malformed UTF-8.
  auto home = root / "caf\xe9";
  std::filesystem::create_directories(home);
  // EF BF BD is U+FFFD in UTF-8, one for the single malformed byte.
  const std::string shown = (root / "caf\xef\xbf\xbd").string();
  // XDG_CONFIG_HOME is removed because a value inherited from the session would take the place of
  // `.config` under HOME, where the state file is looked for below.
  auto call = [&](std::vector<std::string> args) {
    std::vector<std::string> argv{"env",          "-u",  "XDG_CONFIG_HOME", "HOME=" + home.string(),
                                  QUILLMARCH_EXE, "call"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
  };

  auto answer = call({"output_root"});
  ASSERT_EQ(answer.exit_code, 0) << answer.err;
  EXPECT_EQ(answer.out, to_compact(Json(shown + "/Quillmarch")) + "\n");
  // Looked up under the real bytes: a folder made under the shown name would be a different one
  // and fail the test.
  EXPECT_TRUE(std::filesystem::is_directory(home / "Quillmarch"));
  EXPECT_TRUE(std::filesystem::is_regular_file(home / ".config/Quillmarch/state.json"));

  Json job = {{"docs", Json::array({{{"path", sample_files().text3}}})},
              {"bates", Json::array({true, "H", 1, 3, "", "br", 10, 18})},
              {"out_dir", ""},
              {"name_by_bates", true},
              {"dpi", 100}};
  auto produced = call({"produce", to_compact({{"job", job}})});
  ASSERT_EQ(produced.exit_code, 0) << produced.err;
  auto report = parse_json(produced.out);
  ASSERT_TRUE(report) << produced.out;
  auto folder = (*report)["folder"].get<std::string>();
  EXPECT_TRUE(folder.starts_with(shown + "/Quillmarch/Production ")) << folder;
  // The reported folder is the shown form and does not exist on the disk under that name, so only
  // its last part is taken and joined to the real home.
  auto real = home / "Quillmarch" / std::filesystem::path(folder).filename() / "H001-H003.pdf";
  EXPECT_TRUE(std::filesystem::is_regular_file(real)) << real;

  auto history = call({"history"});
  ASSERT_EQ(history.exit_code, 0) << history.err;
  // Searching for the quoted JSON form makes the whole string match, not just a longer path that
  // begins the same way.
  EXPECT_NE(history.out.find(to_compact(Json(folder))), std::string::npos) << history.out;
}

// Where the state cannot be saved (its folder is a regular file, which
// stops root as well), commands that need no change still run, and those
// that change the state fail and say why.
TEST(CallFrontEnd, AConfigurationFolderThatCannotBeWritten) {
  auto config = testing::fresh_folder("unwritable-config") / "config";
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // child starts.
  std::ofstream(config) << "not a folder";
  auto call = [&](std::vector<std::string> args) {
    std::vector<std::string> argv{"env", "XDG_CONFIG_HOME=" + config.string(), QUILLMARCH_EXE,
                                  "call"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
  };
  // The lock file's path runs through a regular file, which the system reports as error 20. Both
  // failing commands below end their message with this text.
  const std::string not_saved = "Cannot lock the state file " + config.string() +
                                "/Quillmarch/state.json.lock: Not a directory (os error 20)\n";

  Json args = Json::object();
  args["path"] = sample_files().text3;
  EXPECT_EQ(call({"doc_info", to_compact(args)}).exit_code, 0);

  auto settings = call({"set_settings", R"({"telemetry":false})"});
  EXPECT_EQ(settings.exit_code, 1);
  EXPECT_EQ(settings.err,
            "The change holds until Quillmarch closes, but it could not be saved: " + not_saved);

  auto out = config.parent_path() / "unrecorded";
  Json job = {{"docs", Json::array({{{"path", sample_files().text3}}})},
              {"bates", Json::array({true, "U", 1, 3, "", "br", 10, 18})},
              {"out_dir", out.string()},
              {"name_by_bates", true},
              {"dpi", 100}};
  auto produced = call({"produce", to_compact({{"job", job}})});
  EXPECT_EQ(produced.exit_code, 1);
  EXPECT_TRUE(produced.out.empty());
  // Searched for instead of expected at the start, as progress lines come before it on standard
  // error. The folder's name after "Production " is not known, so the end of the message is
  // checked separately.
  auto made = produced.err.find("The production was made in " + out.string() + "/Production ");
  ASSERT_NE(made, std::string::npos) << produced.err;
  EXPECT_TRUE(produced.err.ends_with(", but it could not be recorded in the history: " + not_saved))
      << produced.err;
  // The call failed, yet its files must remain. The folder's name is unknown, so each entry of
  // `out` is tried and adds 1 if it holds the PDF; exactly one may.
  int pdfs = 0;
  for (const auto& production : std::filesystem::directory_iterator(out)) {
    pdfs += std::filesystem::is_regular_file(production.path() / "U001-U003.pdf");
  }
  EXPECT_EQ(pdfs, 1);
}

}  // namespace
}  // namespace qm
