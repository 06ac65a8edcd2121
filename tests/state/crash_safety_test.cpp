/*
 * Kills a separate process again and again while it saves the state file, and loads the file after
 * each kill. The same file serves all the rounds, so whatever one killed writer leaves behind is
 * what the next one starts from.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "fixtures/pdf_writer.h"
#include "state/state_file.h"
#include "state/store.h"

namespace qm::state {
namespace {

TEST(StateCrashSafety, AWriterKilledMidSaveNeverLeavesABrokenFile) {
  auto path = testing::fresh_folder("state-crash") / "state.json";
  const std::string id = "0b0c9f8e-3d0e-4a5b-9c1d-2e3f4a5b6c7d";
  {
    // A long history makes each save take long enough to be interrupted.
    Store store(path, State{.install_id = id});
    // Filling the history exactly to its limit gives the later size check a known number.
    for (std::size_t i = 0; i < kHistoryLimit; ++i) {
      ASSERT_TRUE(
          store.insert_report({"/out/Production " + std::to_string(i), "2026-12-14 10:00",
                               std::vector<OutFile>(5, OutFile{"/in/source.pdf", "/out/x.pdf", "A1",
                                                               "A9", 9, 1, std::string(64, 'f')}),
                               "/out/log.csv", "/out/redactions.csv", 45}));
    }
  }
  // The fixed seed repeats the same delays on each run, from 2 to just under 32 milliseconds,
  // though where a kill lands still varies.
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    pid_t writer = fork();
    if (writer == 0) {
      execl(QUILLMARCH_SAVE_LOOP, QUILLMARCH_SAVE_LOOP, path.c_str(), nullptr);
      // Reached only if execl fails. The normal exit then fails the WIFSIGNALED check, so a writer
      // that could not start is not taken for a killed one.
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer should have been killed, round " << round;

    State loaded = load_state(path);
    ASSERT_EQ(loaded.install_id, id) << "round " << round;
    ASSERT_EQ(loaded.history.size(), kHistoryLimit) << "round " << round;
    ASSERT_FALSE(std::filesystem::exists(path.string() + ".bad")) << "round " << round;
  }
}

}  // namespace
}  // namespace qm::state
