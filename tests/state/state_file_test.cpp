/*
 * Checks how the state file is read, written, trimmed and set aside. Each test works in a folder
 * of its own, puts a state.json there by hand or through a Store, and looks at the result with
 * load_state() or as raw text. A Store is given a starting state, but a usable file already on
 * disk takes precedence over it when saving. A file that cannot be used is moved out of the way
 * under a .bad name, and a fresh or given state takes its place.
 */
#include "state/state_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "fixtures/pdf_writer.h"
#include "state/kept_aside.h"
#include "state/store.h"

namespace qm::state {
namespace {

using testing::fresh_folder;
using testing::read_file;
using testing::write_file;

// Builds a report of one source file with 3 pages, numbered ABC0001 to ABC0003, and 2 redactions.
// The values are matched to members by position, so reordering the members of Report or of its
// file entries calls for the same change here.
Report report(const std::string& folder) {
  return {
      folder,
      "2026-12-14 09:30",
      {{"/in/a.pdf", folder + "/ABC0001.pdf", "ABC0001", "ABC0003", 3, 2, std::string(64, 'a')}},
      folder + "/Production log.csv",
      folder + "/Redaction log.csv",
      3};
}

// Tells a state that was read from the file apart from a fresh one, whose id is newly made. The
// reader does not insist on this form: a test below stores the id "fresh" and reads it back.
const std::string kId = "0b0c9f8e-3d0e-4a5b-9c1d-2e3f4a5b6c7d";

TEST(StateFile, FirstStartWritesAFreshState) {
  // The middle folder does not exist yet, so the first start has to create it along with the file.
  auto path = fresh_folder("state-first") / "Quillmarch" / "state.json";
  Store store(path, load_state(path));
  ASSERT_TRUE(store.save());
  std::string text = read_file(path);
  std::string id = store.snapshot().install_id;
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');  // the version nibble: the 15th character
  // In a random UUID the 20th character carries the variant, whose top two bits are 10, which
  // leaves 8, 9, a or b.
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  // The whole text is pinned: the member order, an unset output root written as null, and no line
  // break at the end.
  EXPECT_EQ(text,
            "{\n  \"install_id\": \"" + id +
                "\",\n  \"telemetry\": true,\n  \"output_root\": null,\n  \"history\": []\n}");
  EXPECT_NE(fresh_state().install_id, id);
}

TEST(StateFile, MissingOptionalMembersTakeDefaultsAndUnknownOnesAreDropped) {
  auto path = fresh_folder("state-defaults") / "state.json";
  // The id comes last here but first in the expected text: the order is the writer's own and not
  // taken over from the file.
  write_file(path, R"({"telemetry": false, "theme": "dark", "install_id": ")" + kId + R"("})");
  Store store(path, load_state(path));
  ASSERT_TRUE(store.save());
  EXPECT_EQ(read_file(path), "{\n  \"install_id\": \"" + kId +
                                 "\",\n  \"telemetry\": false,\n  \"output_root\": null,\n"
                                 "  \"history\": []\n}");
}

TEST(StateFile, HistoryIsWrittenInRecordOrderAndReadsBack) {
  auto path = fresh_folder("state-history") / "state.json";
  // The spaces inside and at the end of the root are part of the path and must not be trimmed.
  Store store(path, State{.install_id = kId, .telemetry = true, .output_root = "/out/ x "});
  ASSERT_TRUE(store.insert_report(report("/out/Production 1")));
  std::string text = read_file(path);
  EXPECT_NE(text.find("\"output_root\": \"/out/ x \""), std::string::npos);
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
  // Both `install_id` and `telemetry` are required. A repeated member, text after the object and a
  // wrong type each rule out the file, and so does a null history, although leaving the history
  // out is fine. One bad report spoils the rest: in the case with two, the second lacks `pages`,
  // and the valid first one is not rescued.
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
    // load_state() sets the file aside by itself, with no save needed, and its bytes stay as they
    // were.
    EXPECT_EQ(read_file(folder / "state.json.bad"), text);
  }
}

// Runs `body` in a child process and answers its exit code, or -1 when it
// has not finished within ten seconds (it is then killed): a read that
// blocks or never ends must fail the test, not hang it.
int exit_code_within_ten_seconds(const std::function<int()>& body) {
  pid_t child = fork();
  // _exit() ends the child without running exit handlers or flushing buffers copied from the
  // parent, so test output is not printed twice.
  if (child == 0) _exit(body());
  for (int waited_ms = 0; waited_ms < 10000; waited_ms += 10) {
    int status = 0;
    // With WNOHANG the call answers 0 while the child is still running. A child ended by a signal
    // has no exit code and gives -1, the same as a timeout.
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  // Collects the killed child, which would otherwise remain as a zombie.
  waitpid(child, nullptr, 0);
  return -1;
}

TEST(StateFile, WhatIsNoRegularFileOrTooLargeIsKeptAsideUnread) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::filesystem::file_type kept_as;
  };
  // Opening a fifo for reading blocks until a writer appears, and /dev/zero never ends, so reading
  // either would hang. That is why the check runs in a child with a time limit.
  const Case cases[] = {
      {"fifo", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       std::filesystem::file_type::fifo},
      {"link to /dev/zero",
       [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
       std::filesystem::file_type::symlink},
      {"folder", [](const auto& path) { std::filesystem::create_directory(path); },
       std::filesystem::file_type::directory},
      {"larger than the cap",
       [](const auto& path) {
         // Valid text with a sparse tail past the cap: the size alone rules it out.
         write_file(path, R"({"install_id":")" + kId + R"(","telemetry":true})");
         // Growing a file fills the new part with zeros, and one byte over the cap is enough.
         std::filesystem::resize_file(path, kStateFileCap + 1);
       },
       std::filesystem::file_type::regular},
  };
  for (const Case& c : cases) {
    auto path = fresh_folder("state-special") / "state.json";
    c.make(path);
    // The child reports through its exit code: 2 when saving fails, 3 when the saved state does
    // not read back.
    int code = exit_code_within_ten_seconds([&] {
      Store store(path, State{.install_id = "fresh"});
      if (!store.save()) return 2;
      return load_state(path).install_id == "fresh" ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << c.name;
    // symlink_status() looks at the link itself; status() would follow it and report the device.
    // The type shows that the entry was moved as it was, not copied by content.
    EXPECT_EQ(std::filesystem::symlink_status(kept_copy_path(path, 0)).type(), c.kept_as) << c.name;
  }
}

TEST(StateFile, EveryDamagedCopyIsKeptUnderItsOwnNumber) {
  auto folder = fresh_folder("state-damaged");
  auto path = folder / "state.json";
  // Number 0 is taken by a folder with something in it, so the three damaged files have to go to
  // 1, 2 and 3 and leave it alone.
  std::filesystem::create_directory(kept_copy_path(path, 0));  // in the way, and kept
  write_file(kept_copy_path(path, 0) / "inside", "old");
  const std::string damaged[] = {"{\"install_id\":", "not json", "[]"};
  for (const std::string& text : damaged) {
    // Overwrites the good state saved in the round before, so each round starts from a damaged
    // file.
    write_file(path, text);
    Store store(path, State{.install_id = kId});
    auto saved = store.save();
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(load_state(path).install_id, kId);
  }
  EXPECT_EQ(read_file(kept_copy_path(path, 0) / "inside"), "old");
  EXPECT_EQ(read_file(kept_copy_path(path, 1)), damaged[0]);
  EXPECT_EQ(read_file(kept_copy_path(path, 2)), damaged[1]);
  EXPECT_EQ(read_file(kept_copy_path(path, 3)), damaged[2]);
  EXPECT_EQ(kept_copy_path(path, 3).filename(), "state.json.bad.3");
}

TEST(StateFile, AnOverlongHistoryIsCutToTheNewest200WhenRead) {
  auto path = fresh_folder("state-overlong") / "state.json";
  std::string text = R"({"install_id":")" + kId + R"(","telemetry":true,"history":[)";
  // An entry takes about 51 bytes with its comma, so 300,000 of them make some 15 MB. Names run to
  // 299, past the limit of 200, so the cut can be seen to fall right after "199".
  for (int i = 0; i < 300000; ++i) {
    // Only the first entries are named, to stay under the size cap.
    text += (i == 0 ? "{" : ",{");
    if (i < 300) text += R"("folder":")" + std::to_string(i) + R"(",)";
    text += R"("files":[],"log":"","redaction_log":"","pages":0})";
  }
  text += "]}";
  // Over the cap the file would be set aside unread, and the cut would not be tested at all.
  ASSERT_LT(text.size(), kStateFileCap);
  write_file(path, text);

  State loaded = load_state(path);
  ASSERT_EQ(loaded.history.size(), kHistoryLimit);
  EXPECT_EQ(loaded.history.front().folder, "0");
  EXPECT_EQ(loaded.history.back().folder, "199");
  Store store(path, fresh_state());
  ASSERT_TRUE(store.save());
  // The Store was given a fresh state with another id, yet it ends up with the one from the file.
  EXPECT_EQ(store.snapshot().install_id, kId);
  EXPECT_LT(std::filesystem::file_size(path), 100'000u);
}

TEST(StateFile, AStoredOutputRootThatCannotBeUsedReadsAsUnset) {
  // These are strings, so just the root is dropped and the rest of the state is kept; a root of
  // the wrong type, such as 7, rules out the whole file. A relative path is no use as a root, and
  // "~" is not expanded.
  for (const char* root : {R"("/home/ann/out\u0000x")", R"("out")", R"("")", R"("~/out")"}) {
    auto path = fresh_folder("state-bad-root") / "state.json";
    write_file(path, R"({"install_id":")" + kId + R"(","telemetry":false,"output_root":)" + root +
                         R"(,"history":[{"files":[],"log":"l","redaction_log":"r","pages":2}]})");
    State loaded = load_state(path);
    EXPECT_EQ(loaded.install_id, kId) << root;
    EXPECT_EQ(loaded.output_root, std::nullopt) << root;
    EXPECT_EQ(loaded.history.size(), 1u) << root;
  }
}

TEST(StateFile, TheHistoryKeepsTheNewest200) {
  auto path = fresh_folder("state-limit") / "state.json";
  Store store(path, State{.install_id = kId});
  for (int i = 1; i <= 201; ++i)
    ASSERT_TRUE(store.insert_report(report("/out/P" + std::to_string(i))));
  State loaded = load_state(path);
  ASSERT_EQ(loaded.history.size(), 200u);
  // New reports go to the front. After 201 inserts the one dropped is P1, which leaves P201 first
  // and P2 last.
  EXPECT_EQ(loaded.history.front().folder, "/out/P201");
  EXPECT_EQ(loaded.history.back().folder, "/out/P2");
}

TEST(StateFile, ForgettingRemovesEveryEntryOfTheFolderAndAlwaysSaves) {
  auto path = fresh_folder("state-forget") / "state.json";
  Store store(path, State{.install_id = kId});
  for (const char* folder : {"/out/A", "/out/B", "/out/A", "/out/A/"})
    ASSERT_TRUE(store.insert_report(report(folder)));
  ASSERT_TRUE(store.forget_production("/out/A"));
  std::vector<std::string> left;
  for (const auto& entry : load_state(path).history) left.push_back(entry.folder);
  // Folders are compared as text, so "/out/A/" with its trailing slash is a different folder and
  // stays. Both entries of "/out/A" go, and the rest keep their order, newest first.
  EXPECT_EQ(left, (std::vector<std::string>{"/out/A/", "/out/B"}));

  // With the file gone, finding two entries afterwards proves that forgetting an unknown folder
  // still writes the state held in memory.
  std::filesystem::remove(path);
  ASSERT_TRUE(store.forget_production("/not/in/history"));
  EXPECT_EQ(load_state(path).history.size(), 2u);
}

}  // namespace
}  // namespace qm::state
