#include "state/state_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures/pdf_writer.h"
#include "state/store.h"

namespace qm::state {
namespace {

using testing::fresh_folder;
using testing::write_file;

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Report report(const std::string& folder) {
  return {
      folder,
      "2026-12-14 09:30",
      {{"/in/a.pdf", folder + "/ABC0001.pdf", "ABC0001", "ABC0003", 3, 2, std::string(64, 'a')}},
      folder + "/Production log.csv",
      folder + "/Redaction log.csv",
      3};
}

const std::string kId = "0b0c9f8e-3d0e-4a5b-9c1d-2e3f4a5b6c7d";

TEST(StateFile, FirstStartWritesAFreshState) {
  auto path = fresh_folder("state-first") / "Quillmarch" / "state.json";
  Store store(path, load_state(path));
  store.save();
  std::string text = read(path);
  std::string id = store.snapshot().install_id;
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');  // the version nibble: the 15th character
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  EXPECT_EQ(text,
            "{\n  \"install_id\": \"" + id +
                "\",\n  \"telemetry\": true,\n  \"output_root\": null,\n  \"history\": []\n}");
  EXPECT_NE(fresh_state().install_id, id);
}

TEST(StateFile, MissingOptionalMembersTakeDefaultsAndUnknownOnesAreDropped) {
  auto path = fresh_folder("state-defaults") / "state.json";
  write_file(path, R"({"telemetry": false, "theme": "dark", "install_id": ")" + kId + R"("})");
  Store store(path, load_state(path));
  store.save();
  EXPECT_EQ(read(path), "{\n  \"install_id\": \"" + kId +
                            "\",\n  \"telemetry\": false,\n  \"output_root\": null,\n"
                            "  \"history\": []\n}");
}

TEST(StateFile, HistoryIsWrittenInRecordOrderAndReadsBack) {
  auto path = fresh_folder("state-history") / "state.json";
  Store store(path, State{.install_id = kId, .telemetry = true, .output_root = " x "});
  store.insert_report(report("/out/Production 1"));
  std::string text = read(path);
  EXPECT_NE(text.find("\"output_root\": \" x \""), std::string::npos);
  EXPECT_NE(
      text.find("\"folder\": \"/out/Production 1\",\n      \"created\": \"2026-12-14 09:30\",\n"
                "      \"files\": [\n        {\n          \"source\": \"/in/a.pdf\","),
      std::string::npos)
      << text;
  State loaded = load_state(path);
  ASSERT_EQ(loaded.history.size(), 1u);
  EXPECT_EQ(to_compact(to_json(loaded)), to_compact(to_json(store.snapshot())));
}

TEST(StateFile, ReportsMayLackFolderAndCreated) {
  auto path = fresh_folder("state-old-report") / "state.json";
  write_file(
      path,
      R"({"install_id":")" + kId +
          R"(","telemetry":true,"history":[{"files":[],"log":"l","redaction_log":"r","pages":0}]})");
  State loaded = load_state(path);
  EXPECT_EQ(loaded.install_id, kId);
  ASSERT_EQ(loaded.history.size(), 1u);
  EXPECT_EQ(loaded.history[0].folder, "");
  EXPECT_EQ(loaded.history[0].created, "");
}

TEST(StateFile, AnUnusableFileIsKeptAsideAndReplacedByAFreshState) {
  const std::string valid_report =
      R"({"folder":"f","created":"c","files":[],"log":"l","redaction_log":"r","pages":1})";
  const std::string cases[] = {
      R"({"telemetry":true})",
      R"({"install_id":")" + kId + R"("})",
      R"({"install_id":")" + kId + R"(","telemetry":true,"telemetry":false})",
      R"({"install_id":")" + kId + R"(","telemetry":"yes"})",
      R"({"install_id":")" + kId + R"(","telemetry":true} trailing)",
      R"({"install_id":")" + kId + R"(","telemetry":true,"output_root":7})",
      R"({"install_id":")" + kId + R"(","telemetry":true,"history":null})",
      R"({"install_id":")" + kId + R"(","telemetry":true,"history":[)" + valid_report +
          R"(,{"folder":"f","files":[],"log":"l","redaction_log":"r"}]})",
      R"({"install_id":")" + kId +
          R"(","telemetry":true,"history":[{"files":[{"source":"s","output":"o","first":"A","last":"B","pages":-1,"redactions":0,"sha256":"x"}],"log":"l","redaction_log":"r","pages":1}]})",
      R"([1,2,3])",
      "",
  };
  for (const std::string& text : cases) {
    auto folder = fresh_folder("state-invalid");
    write_file(folder / "state.json", text);
    State loaded = load_state(folder / "state.json");
    EXPECT_NE(loaded.install_id, kId) << text;
    EXPECT_TRUE(loaded.telemetry);
    EXPECT_TRUE(loaded.history.empty());
    EXPECT_EQ(read(folder / "state.json.bad"), text);
  }
}

TEST(StateFile, TheHistoryKeepsTheNewest200) {
  auto path = fresh_folder("state-limit") / "state.json";
  Store store(path, State{.install_id = kId});
  for (int i = 1; i <= 201; ++i) store.insert_report(report("/out/P" + std::to_string(i)));
  State loaded = load_state(path);
  ASSERT_EQ(loaded.history.size(), 200u);
  EXPECT_EQ(loaded.history.front().folder, "/out/P201");
  EXPECT_EQ(loaded.history.back().folder, "/out/P2");
}

TEST(StateFile, ForgettingRemovesEveryEntryOfTheFolderAndAlwaysSaves) {
  auto path = fresh_folder("state-forget") / "state.json";
  Store store(path, State{.install_id = kId});
  for (const char* folder : {"/out/A", "/out/B", "/out/A", "/out/A/"})
    store.insert_report(report(folder));
  store.forget_production("/out/A");
  std::vector<std::string> left;
  for (const auto& entry : load_state(path).history) left.push_back(entry.folder);
  EXPECT_EQ(left, (std::vector<std::string>{"/out/A/", "/out/B"}));

  std::filesystem::remove(path);
  store.forget_production("/not/in/history");
  EXPECT_EQ(load_state(path).history.size(), 2u);
}

}  // namespace
}  // namespace qm::state
