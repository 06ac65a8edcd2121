/*
 * Runs the real Quillmarch executable as an engine child process and checks its life from outside:
 * what it inherits, how it greets, and how it ends. Tests that start an engine spawn it and read
 * its handshake before doing anything else, so a later failure belongs to the step under test and
 * not to start-up. What the child inherited is read back from its /proc entries, which needs it
 * still running. The ending is then judged by the text of the exit status that reaping returns.
 */
#include "engine/engine_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/frame_io.h"
#include "engine/protocol.h"

namespace qm::engine {
namespace {

using namespace std::chrono_literals;

// Takes the first frame off the socket with a reader that lives only for this call. A failed read
// and a close before any frame are told apart, so a failing test says which of the two happened.
Result<void> handshake_of(const EngineProcess& process) {
  FrameReader reader(process.socket());
  auto frame = reader.read();
  if (!frame) return fail(frame.error());
  if (!*frame) return fail("closed before the handshake");
  return read_handshake((*frame)->header);
}

// The names are turned into numbers before sorting, so 10 comes after 2, and the order of the
// directory listing does not matter. The process must still exist, or the directory cannot be
// opened and the iterator throws.
std::vector<int> open_descriptors(pid_t pid) {
  std::vector<int> fds;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    fds.push_back(std::stoi(entry.path().filename().string()));
  }
  std::sort(fds.begin(), fds.end());
  return fds;
}

// The kernel separates the entries with NUL bytes. The whole buffer is copied, so the returned
// string holds those NULs and can be searched for entry boundaries.
std::string environment_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EngineProcess, StartsCleanHandshakesAndEndsWhenTheAppCloses) {
  // A descriptor the app forgot to mark close-on-exec must not reach the engine.
  UniqueFd leaked(::open("/dev/null", O_RDONLY));
  ::setenv("OMP_THREAD_LIMIT", "8", 1);
  ::setenv("GLIBC_TUNABLES", "glibc.malloc.check=0", 1);
  // The child takes its environment at the spawn, so both variables are set before it and removed
  // right after it, which keeps them out of the tests that follow.
  auto spawned = EngineProcess::spawn(QUILLMARCH_EXE);
  ::unsetenv("OMP_THREAD_LIMIT");
  ::unsetenv("GLIBC_TUNABLES");
  ASSERT_TRUE(spawned) << spawned.error();
  EngineProcess& process = *spawned;
  ASSERT_TRUE(handshake_of(process));

  EXPECT_EQ(open_descriptors(process.pid()), (std::vector<int>{0, 1, 2, kEngineSocketFd}));
  auto proc = "/proc/" + std::to_string(process.pid());
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/0"), "/dev/null");
  // Standard output is the app's (the call front end's answer); the engine's goes to its errors.
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/1"),
            std::filesystem::read_symlink("/proc/self/fd/2"));
  std::string environment = environment_of(process.pid());
  // The length is given because a plain C string would end at the leading NUL. It counts 18
  // characters and a NUL on each side, 20 in all; the closing NUL keeps a value such as 16 from
  // matching.
  EXPECT_NE(environment.find(std::string("\0OMP_THREAD_LIMIT=1\0", 20)), std::string::npos);
  EXPECT_EQ(environment.find("OMP_THREAD_LIMIT=8"), std::string::npos);
  // The user's tunables stay, with huge pages for the allocator joined on
  // (the loader splits the value where it reads it).
  EXPECT_NE(environment.find("GLIBC_TUNABLES=glibc.malloc.check=0"), std::string::npos);
  EXPECT_NE(environment.find("glibc.malloc.hugetlb=1"), std::string::npos) << environment;

  ::shutdown(process.socket(), SHUT_RDWR);
  // Shutting down both directions gives the engine an end of stream between frames, which it must
  // take as a normal end.
  ExitStatus status = process.reap_within(10s);
  EXPECT_EQ(status.how, ExitStatus::How::Exited);
  EXPECT_EQ(status.describe(), "exit code 0");
}

TEST(EngineProcess, AnEngineFedGarbageEndsInsteadOfWaitingOrAllocating) {
  // Writes the 16 bytes of a prefix by hand, lowest byte first, so that it can claim sizes no
  // honest sender would. A header length of 2 becomes 02 00 00 00.
  auto frame_prefix = [](std::uint32_t magic, std::uint32_t header, std::uint64_t body) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(magic >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(header >> (8 * i)));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(body >> (8 * i)));
    return out;
  };
  auto frame = [](const Json& header) { return *encode_frame_start(header, 0); };
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The two oversized cases announce bytes that are never sent. The last two are well-formed
  // frames, so there it is their meaning that must be refused.
  const Case cases[] = {
      {"text", "hello engine, please render page 1\n"},
      {"a body of 2^64-1 bytes", frame_prefix(kFrameMagic, 2, ~std::uint64_t{0}) + "{}"},
      {"a header of 4 GiB", frame_prefix(kFrameMagic, ~std::uint32_t{0}, 0)},
      {"an answer instead of a request", frame(answer_header(1, Json(nullptr)))},
      {"a request without a number", frame(Json{{"kind", "request"}, {"op", "doc_info"}})},
  };
  for (const Case& c : cases) {
    auto process = EngineProcess::spawn(QUILLMARCH_EXE);
    ASSERT_TRUE(process) << process.error();
    ASSERT_TRUE(handshake_of(*process));
    // MSG_NOSIGNAL turns a write to an engine that has already gone into a failed assertion;
    // without it SIGPIPE would end the whole test program.
    ASSERT_EQ(::send(process->socket(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(c.bytes.size()));
    // Killed after the grace, it would read SIGKILL.
    EXPECT_EQ(process->reap_within(10s).describe(), "exit code 2") << c.name;
  }
}

TEST(EngineProcess, DescribesTheSignalThatEndedIt) {
  auto process = EngineProcess::spawn(QUILLMARCH_EXE);
  ASSERT_TRUE(process) << process.error();
  ASSERT_TRUE(handshake_of(*process));
  ::kill(process->pid(), SIGSEGV);
  EXPECT_EQ(process->reap().describe(), "SIGSEGV");
}

TEST(EngineProcess, AMissingExecutableIsTheSystemsReason) {
  auto process = EngineProcess::spawn("/nonexistent/quillmarch");
  ASSERT_FALSE(process);
  // A failed exec has to come back through spawn itself, as error 2 (ENOENT), and not as a child
  // that starts and then exits.
  EXPECT_EQ(process.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qm::engine
