#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/engine_pool.h"
#include "engine/engine_process.h"
#include "engine/frame_io.h"
#include "engine/granted_files.h"
#include "engine/hostile_pdfs.h"
#include "engine/landlock.h"
#include "engine/pool_helpers.h"
#include "engine/protocol.h"
#include "engine/sandbox.h"
#include "fixtures/pdf_writer.h"
#include "ocr/scan_fixture.h"
#include "pdf/source_file.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

// A line of /proc/<pid>/status, such as "Seccomp:\t2", without its name.
std::string status_field(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) {
      auto value = line.substr(name.size() + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return "";
}

// A line of /proc/<pid>/limits without its name, its columns one space apart.
std::string limit_line(pid_t pid, const std::string& name) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (!line.starts_with(name)) continue;
    std::istringstream words(line.substr(name.size()));
    std::string word;
    std::string joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
  }
  return "";
}

// One engine, talked to frame by frame as the pool would.
class EngineTalk : public ::testing::Test {
 protected:
  void SetUp() override {
    auto spawned = EngineProcess::spawn(QUILLMARCH_EXE);
    ASSERT_TRUE(spawned) << spawned.error();
    engine_.emplace(std::move(*spawned));
    reader_.emplace(engine_->socket());
    auto handshake = next_frame();
    ASSERT_TRUE(handshake);
    ASSERT_TRUE(read_handshake(handshake->header));
    auto sandbox = handshake->header.find("sandbox");
    ASSERT_NE(sandbox, handshake->header.end());
    auto layers = sandbox_layers_from_json(*sandbox);
    ASSERT_TRUE(layers);
    layers_ = *layers;
  }

  std::optional<Frame> next_frame() {
    auto frame = reader_->read();
    if (!frame || !*frame) return std::nullopt;
    return std::move(**frame);
  }

  // Sends a request and waits for its answer, passing asks nowhere.
  Outcome<Json> request(RequestId id, const std::string& op, const Json& args, const Json& files,
                        std::span<const int> descriptors) {
    Json header = request_header(id, op, args);
    if (!files.is_null()) header["files"] = files;
    if (auto sent = write_frame(engine_->socket(), header, {}, std::nullopt, descriptors); !sent) {
      return fail(sent.error());
    }
    while (auto frame = next_frame()) {
      auto kind = frame_kind(frame->header);
      if (kind && *kind == FrameKind::Answer) return read_answer(frame->header);
    }
    return fail("the engine closed the connection");
  }

  std::optional<EngineProcess> engine_;
  std::optional<FrameReader> reader_;
  SandboxLayers layers_;
};

TEST_F(EngineTalk, RunsInItsSandboxAndReadsOnlyWhatItIsHanded) {
  auto folder = testing::fresh_folder("engine-sandbox");
  std::string source = testing::write_text_pages(folder / "handed.pdf", 2);
  pid_t pid = engine_->pid();

  EXPECT_EQ(status_field(pid, "NoNewPrivs"), "1");
  EXPECT_TRUE(layers_.no_new_privs);
  EXPECT_TRUE(layers_.limits);
  // A container may forbid the filter; the engine then runs without it
  // and says so, and the rest of the sandbox holds.
  EXPECT_EQ(status_field(pid, "Seccomp"), layers_.seccomp ? "2" : "0") << describe(layers_);
  EXPECT_EQ(limit_line(pid, "Max core file size"), "0 0 bytes");
  EXPECT_EQ(limit_line(pid, "Max address space"),
            std::to_string(kDefaultMemoryCap) + " " + std::to_string(kDefaultMemoryCap) + " bytes");
  EXPECT_EQ(layers_.landlock, landlock_abi());
  EXPECT_TRUE(fs::is_directory(engine_->scratch()));

  // A path alone is refused: the engine opens no file of the user's.
  auto by_path = request(1, "doc_info", {{"path", source}}, nullptr, {});
  ASSERT_FALSE(by_path);
  EXPECT_EQ(by_path.error().message, not_given_message(source));

  // A list of files without their descriptors is refused too.
  Json listed = Json::array({{{"path", source}, {"use", "read"}}});
  auto no_descriptor = request(2, "doc_info", {{"path", source}}, listed, {});
  ASSERT_FALSE(no_descriptor);
  EXPECT_EQ(no_descriptor.error().message,
            "The request was refused: the message lists 1 files but carries 0 descriptors.");

  // Handed over, the same file is read, while the engine is sandboxed.
  auto file = pdf::open_source_file(source);
  ASSERT_TRUE(file) << file.error();
  int fd = file->get();
  auto handed = request(3, "doc_info", {{"path", source}}, listed, std::span<const int>(&fd, 1));
  ASSERT_TRUE(handed) << handed.error().message;
  EXPECT_EQ((*handed)["pages"].size(), 2u) << handed->dump();
  EXPECT_EQ(status_field(pid, "Seccomp"), layers_.seccomp ? "2" : "0");

  // Nor may a request bring descriptors it does not list, which the next
  // request would otherwise take as its own.
  int two[] = {fd, fd};
  auto surplus = request(5, "doc_info", {{"path", source}}, listed, two);
  ASSERT_FALSE(surplus);
  EXPECT_EQ(surplus.error().message,
            "The request was refused: it carries descriptors for files it does not list.");
  EXPECT_TRUE(request(6, "doc_info", {{"path", source}}, listed, std::span<const int>(&fd, 1)));

  // What the app could not open reaches the op as the app's reason.
  Json missing = Json::array(
      {{{"path", source}, {"use", "read"}, {"error", "Could not open this PDF (gone)."}}});
  auto unopened = request(4, "doc_info", {{"path", source}}, missing, {});
  ASSERT_FALSE(unopened);
  EXPECT_EQ(unopened.error().message, "Could not open this PDF (gone).");

  fs::path scratch = engine_->scratch();
  engine_.reset();
  EXPECT_FALSE(fs::exists(scratch)) << "the engine's scratch folder outlived it";
}

// The recogniser was loaded before the sandbox closed, its model is read
// from its folder, and the reading is kept in the user's cache, which only
// the user may read.
TEST(SandboxedEngines, ReadScannedPagesAndKeepTheReadings) {
  auto cache_root = testing::fresh_folder("sandboxed-reading-cache");
  std::optional<std::string> saved;
  if (const char* old = std::getenv("XDG_CACHE_HOME")) saved = old;
  ::setenv("XDG_CACHE_HOME", cache_root.c_str(), 1);
  auto pool = EnginePool::start(testing::pool_config(1));
  if (saved) {
    ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
  ASSERT_TRUE(pool) << pool.error();

  auto folder = testing::fresh_folder("sandboxed-reading");
  auto text = folder / "text.pdf";
  testing::write_file(
      text, testing::build_pdf(
                {{.text = {{.x = 72, .y = 700, .size = 14, .text = "Invoice 4471 is overdue"}}}}));
  std::string path = (folder / "scanned.pdf").string();
  testing::write_file(path, testing::scanned_copy(text.string(), 300));

  auto read = (*pool)->run({"page_words", {{"path", path}, {"page", 0}}, {}});
  ASSERT_TRUE(read) << read.error().message;
  std::vector<std::string> words;
  for (const Json& word : read->value) words.push_back(word["t"].get<std::string>());
  EXPECT_EQ(words, (std::vector<std::string>{"Invoice", "4471", "is", "overdue"}));

  fs::path entries = cache_root / "Quillmarch" / "ocr";
  std::size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(entries)) {
    EXPECT_TRUE(entry.path().filename().string().ends_with(".ocr")) << entry.path();
    ++kept;
  }
  EXPECT_EQ(kept, 1u);
  EXPECT_EQ(fs::status(entries).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace qm::engine
