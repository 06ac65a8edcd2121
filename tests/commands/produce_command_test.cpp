/*
 * Checks two ways in which the produce command fails: a relative output folder, refused as an
 * argument error, and a finished production that cannot be saved in the history. Each test has a
 * state store of its own under a fresh folder and hands it over in the command context. No engines
 * are given, so the PDF work runs in this process.
 */
#include "commands/produce_command.h"

#include <gtest/gtest.h>

#include "commands/call_helper.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_files.h"

namespace qm::commands {
namespace {

// The prefix T, the start 1 and the width 3 number the sample's pages T001 to T003, and
// name_by_bates turns that range into the file name T001-T003.pdf.
Json job(const std::string& out_dir) {
  return {{"docs", Json::array({{{"path", testing::sample_files().text3}}})},
          {"bates", Json::array({true, "T", 1, 3, "", "br", 10, 18})},
          {"out_dir", out_dir},
          {"name_by_bates", true},
          {"dpi", 100}};
}

class ProduceCommandTest : public ::testing::Test {
 protected:
  std::filesystem::path folder = testing::fresh_folder("produce-command");
  Dispatcher dispatcher{production_commands(), 1};

  Answer produce(state::Store& store, const std::string& out_dir) {
    CommandContext context;
    context.store = &store;
    return testing::call(dispatcher, "produce", Json{{"job", job(out_dir)}}, context);
  }
};

TEST_F(ProduceCommandTest, ARelativeOutputFolderIsRefusedBeforeAnyWork) {
  state::Store store(folder / "state.json", state::State{.install_id = "id"});
  // A shell expands ~, the file system does not, so "~/out" is as relative as "out".
  for (const char* relative : {"out", "./out", "../out", "~/out"}) {
    auto answer = produce(store, relative);
    ASSERT_FALSE(answer) << relative;
    EXPECT_EQ(answer.error(),
              "invalid args `job` for command `produce`: job `out_dir`: the output folder must be "
              "an absolute path: " +
                  std::string(relative));
  }
  // A relative folder would have been made under the test's working directory.
  EXPECT_FALSE(std::filesystem::exists("out"));
  EXPECT_FALSE(std::filesystem::exists(folder / "state.json"));
}

// The state file's folder is a regular file, which stops the save for root too.
TEST_F(ProduceCommandTest, AProductionThatCannotBeRecordedSaysWhereItIs) {
  auto blocker = folder / "config";
  testing::write_file(blocker, "x");
  state::Store store(blocker / "state.json", state::State{.install_id = "id"});

  auto answer = produce(store, (folder / "out").string());
  ASSERT_FALSE(answer);
  auto history = store.snapshot().history;
  ASSERT_EQ(history.size(), 1u) << "kept in memory for the rest of the run";
  // Refers into the local copy of the history, which must stay alive for the checks below.
  const std::string& made = history[0].folder;
  EXPECT_EQ(answer.error(), "The production was made in " + made +
                                ", but it could not be recorded in the history: Cannot lock the "
                                "state file " +
                                (blocker / "state.json.lock").string() +
                                ": Not a directory (os error 20)");
  EXPECT_TRUE(made.starts_with((folder / "out" / "Production ").string())) << made;
  // The failed save must not cost the user the production: the PDF is still in the folder that the
  // error names.
  EXPECT_TRUE(std::filesystem::is_regular_file(made + "/T001-T003.pdf"));
}

}  // namespace
}  // namespace qm::commands
