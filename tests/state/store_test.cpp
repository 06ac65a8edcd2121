/*
 * Shares one state file between several writers and checks that no change is lost. Each test takes
 * a fresh folder, changes the state through a Store, through a helper program run as a separate
 * process, or through both, and then reads the file back with load_state. A helper's exit has to
 * be awaited before the file is read, because only then is its change known to be finished. The
 * later tests cover a lock held elsewhere, a lock file that cannot be created and a file that does
 * not parse.
 */
#include "state/store.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <set>
#include <thread>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "state/state_file.h"
#include "state/state_lock.h"

namespace qm::state {
namespace {

using testing::fresh_folder;

const std::string kId = "0b0c9f8e-3d0e-4a5b-9c1d-2e3f4a5b6c7d";

// The folder is the only part that differs, so the tests recognise an entry by it alone.
Report report(const std::string& folder) {
  return {folder, "2026-12-14 10:00", {}, "l", "r", 0};
}

// Starts the helper that changes the state from a process of its own.
pid_t start_copy(const std::vector<std::string>& args) {
  // The pointers borrow from args, which outlives the exec. Building the array before fork leaves
  // the child nothing to allocate between fork and exec.
  std::vector<char*> argv{const_cast<char*>(QUILLMARCH_SAVE_LOOP)};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    execv(QUILLMARCH_SAVE_LOOP, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and 127 fails the caller's check for 0.
    _exit(127);
  }
  return child;
}

int wait_for(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status, so it gives -1 and cannot pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StateStore, ChangesFromSeveralProcessesAtOnceAreAllKept) {
  auto path = fresh_folder("state-race") / "state.json";
  constexpr int kCopies = 4;
  constexpr int kInserts = 40;  // 160 entries: under the history limit
  std::vector<pid_t> copies;
  for (int copy = 0; copy < kCopies; ++copy) {
    copies.push_back(start_copy(
        {path.string(), "insert", std::to_string(kInserts), "copy" + std::to_string(copy)}));
  }
  // One more copy switches telemetry off while the others insert.
  copies.push_back(start_copy({path.string(), "telemetry", "off"}));
  // Waiting begins only once all the copies are started, so that their changes can overlap.
  for (pid_t copy : copies) EXPECT_EQ(wait_for(copy), 0);

  State state = load_state(path);
  EXPECT_FALSE(state.telemetry);
  std::set<std::string> folders;
  for (const Report& entry : state.history) folders.insert(entry.folder);
  // A lost change would shorten the history; an entry repeated in place of another would keep its
  // length but shrink the set. Both must be 4 * 40 = 160.
  EXPECT_EQ(state.history.size(), std::size_t{kCopies * kInserts});
  EXPECT_EQ(folders.size(), std::size_t{kCopies * kInserts});
  for (int copy = 0; copy < kCopies; ++copy) {
    // Each copy's own entries stay in the order it inserted them.
    std::string tag = "copy" + std::to_string(copy) + "-";
    // New entries go to the front, so one copy's numbers fall from 39 to 0, with other copies'
    // entries possibly in between. The last match leaves -1.
    int expected = kInserts - 1;
    for (const Report& entry : state.history) {
      if (entry.folder.starts_with(tag)) {
        EXPECT_EQ(entry.folder, tag + std::to_string(expected--));
      }
    }
    EXPECT_EQ(expected, -1) << tag;
  }
}

TEST(StateStore, AnOptOutInAnotherCopyHoldsThroughThisCopysProduction) {
  auto path = fresh_folder("state-opt-out") / "state.json";
  Store store(path, fresh_state());
  ASSERT_TRUE(store.save());
  ASSERT_TRUE(store.snapshot().telemetry);
  std::string id = store.snapshot().install_id;

  // While this copy's production runs, another copy opts out.
  EXPECT_EQ(wait_for(start_copy({path.string(), "telemetry", "off"})), 0);
  EXPECT_FALSE(store.snapshot().telemetry);  // the snapshot follows the file

  // Writing back the state this store began with would switch telemetry on again, so the insert
  // has to build on what the file holds now.
  ASSERT_TRUE(store.insert_report(report("/out/P1")));
  State saved = load_state(path);
  EXPECT_FALSE(saved.telemetry);
  EXPECT_EQ(saved.install_id, id);
  ASSERT_EQ(saved.history.size(), 1u);
  EXPECT_EQ(saved.history[0].folder, "/out/P1");
}

TEST(StateStore, AChangeWaitsForAnotherCopysLock) {
  auto path = fresh_folder("state-wait") / "state.json";
  Store store(path, State{.install_id = kId});
  auto held = StateLock::acquire(path);
  ASSERT_TRUE(held);
  // Held in an optional so that reset() can release the lock while the test goes on.
  std::optional<StateLock> holder(std::move(*held));

  std::thread producer([&] { EXPECT_TRUE(store.insert_report(report("/out/P1"))); });
  // Gives the thread time to reach the lock. Nothing has been saved yet, so a missing file means
  // the insert is still waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(path)) << "written while another copy held the lock";
  holder.reset();
  producer.join();
  EXPECT_EQ(load_state(path).history.size(), 1u);
}

TEST(StateStore, AChangeThatCouldNotBeSavedIsWrittenByTheNextSave) {
  auto folder = fresh_folder("state-unsaved") / "Quillmarch";
  auto path = folder / "state.json";
  testing::write_file(folder, "a regular file where the folder should be");
  Store store(path, State{.install_id = kId});

  auto failed = store.insert_report(report("/out/P1"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Cannot lock the state file " + folder.string() +
                                "/state.json.lock: Not a directory (os error 20)");
  // The entry stays in memory although the insert reported an error.
  EXPECT_EQ(store.snapshot().history.size(), 1u);

  std::filesystem::remove(folder);
  // The folder does not exist at this point, so this save also has to create it.
  ASSERT_TRUE(store.insert_report(report("/out/P2")));
  std::vector<std::string> saved;
  for (const Report& entry : load_state(path).history) saved.push_back(entry.folder);
  EXPECT_EQ(saved, (std::vector<std::string>{"/out/P2", "/out/P1"}));
}

TEST(StateStore, ADamagedFileWrittenMeanwhileIsKeptAsideAndThisCopysStateGoesOn) {
  auto path = fresh_folder("state-replaced") / "state.json";
  Store store(path, State{.install_id = kId});
  ASSERT_TRUE(store.insert_report(report("/out/P1")));

  // A damaged file written meanwhile is kept, and this copy's state goes on.
  testing::write_file(path, "{damaged");
  EXPECT_EQ(store.snapshot().history.size(), 1u);
  ASSERT_TRUE(store.insert_report(report("/out/P2")));
  EXPECT_EQ(load_state(path).history.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(path.string() + ".bad"));
}

}  // namespace
}  // namespace qm::state
