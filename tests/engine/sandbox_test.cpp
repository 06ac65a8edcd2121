/*
 * Makes system calls inside the real sandbox and compares what each came to with what should be
 * allowed or refused. Entering the sandbox cannot be undone, so run_sandboxed does it in a forked
 * child, which sends its layers and results back through a pipe as plain integers. The fixture
 * prepares the plan: one folder to read and write, and a memory cap a little above what the
 * process has mapped. The tests after the fixture's stay outside the sandbox and check the
 * wording, the JSON form and the parsing of the memory cap.
 */
#include "engine/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "engine/landlock.h"
#include "fixtures/pdf_writer.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

// What a call made from inside the sandbox came to: 0 when it worked, the
// error number when it failed.
using Probe = std::function<int()>;

int outcome_of(int result) {
  // `errno` means something only right after the failed call, so the call's result has to be
  // passed straight in.
  return result >= 0 ? 0 : errno;
}

int opening(const fs::path& path, int flags) {
  // The mode 0600 counts only when `flags` holds O_CREAT; other opens ignore it.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int making_socket(int family, int type) {
  int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// `results` has one entry per probe, in the order given: 0 or an error number, -2 for a probe that
// threw, and -1 for one whose result never arrived.
struct Inside {
  SandboxLayers layers;
  std::vector<int> results;
};

// Enters the real sandbox in a forked child, runs the probes there and
// brings back what each came to, with the layers the child entered.
Inside run_sandboxed(const SandboxPlan& plan, const std::vector<Probe>& probes) {
  int pipe_ends[2];
  EXPECT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    SandboxLayers layers = enter_sandbox(plan);
    // These four come before the probes' results. Their number and order must match the `4 +` and
    // the indexes 0 to 3 on the parent's side.
    std::vector<int> results{layers.no_new_privs, layers.landlock, layers.seccomp, layers.limits};
    for (const Probe& probe : probes) {
      try {
        results.push_back(probe());
      } catch (...) {
        // An exception must not leave this branch, or the forked copy would carry on as a second
        // test run. -2 cannot be confused with success or an error number.
        results.push_back(-2);
      }
    }
    auto bytes = results.size() * sizeof(int);
    // One write is enough because the report is small: 13 probes and 4 layers make 17 integers, 68
    // bytes where an int has 4.
    bool sent = ::write(pipe_ends[1], results.data(), bytes) == static_cast<ssize_t>(bytes);
    // Leaves without running exit handlers or flushing output buffers, which the child merely
    // inherited from the test process.
    std::_Exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::vector<int> read_back(4 + probes.size(), -1);
  std::size_t want = read_back.size() * sizeof(int);
  std::size_t got = 0;
  // The parent has closed its own write end by now, so a child that dies early ends this loop with
  // a read of 0 instead of leaving it waiting.
  while (got < want) {
    ssize_t n = ::read(pipe_ends[0], reinterpret_cast<char*>(read_back.data()) + got, want - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sandboxed child failed";
  EXPECT_EQ(got, want) << "the sandboxed child did not report every probe";
  Inside inside;
  inside.layers = {read_back[0] != 0, read_back[1], read_back[2] != 0, read_back[3] != 0};
  inside.results.assign(read_back.begin() + 4, read_back.end());
  return inside;
}

// The address space this process has mapped.
std::uint64_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number starts after the 7 characters of "VmSize:"; stoull skips the blanks before it and
    // stops at the unit. The value is in kB, so 2048 becomes 2097152 bytes.
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// `scratch_` is the only folder the plan grants, while `home_file_` really exists outside it, so
// failing to open that one is a refusal and not a missing file.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = testing::fresh_folder("sandbox-scratch");
    home_file_ = fs::path(std::getenv("HOME")) / ".bashrc";
    testing::write_file(home_file_, "secret=1\n");
    testing::write_file(scratch_ / "given.txt", "mine\n");
    plan_.read_write = {scratch_};
    // The child starts with the test's own mappings; the cap leaves it a
    // little room beyond them.
    plan_.memory_cap = mapped_bytes() + (std::uint64_t{256} << 20);
  }

  fs::path scratch_;
  fs::path home_file_;
  SandboxPlan plan_;
};

TEST_F(SandboxTest, ReachesOnlyItsOwnFolders) {
  // Without Landlock nothing would confine the file system, and the rows expected to fail could
  // succeed.
  if (landlock_abi() == 0) GTEST_SKIP() << "this kernel offers no Landlock";
  struct Case {
    const char* what;
    fs::path path;
    int flags;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"a file in the home folder", home_file_, O_RDONLY, false},
      {"the home folder itself", home_file_.parent_path(), O_RDONLY | O_DIRECTORY, false},
      {"a new file in the home folder", home_file_.parent_path() / "new", O_WRONLY | O_CREAT,
       false},
      {"the password file", "/etc/passwd", O_RDONLY, false},
      {"the scratch folder", scratch_, O_RDONLY | O_DIRECTORY, true},
      {"a file in the scratch folder", scratch_ / "given.txt", O_RDONLY, true},
      {"a new file in the scratch folder", scratch_ / "made.txt", O_WRONLY | O_CREAT | O_EXCL,
       true},
  };
  std::vector<Probe> probes;
  for (const Case& each : cases) {
    // Holds a reference into `cases`, which therefore has to outlive the probes. The child sees
    // the same data through its copy of the memory.
    probes.push_back([&each] { return opening(each.path, each.flags); });
  }
  Inside inside = run_sandboxed(plan_, probes);
  ASSERT_GT(inside.layers.landlock, 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].allowed) {
      EXPECT_EQ(inside.results[i], 0) << cases[i].what << ": " << std::strerror(inside.results[i]);
    } else {
      // Landlock refuses with EACCES, whereas the calls refused in the next test give EPERM, so
      // the number tells which layer answered.
      EXPECT_EQ(inside.results[i], EACCES) << cases[i].what;
    }
  }
}

TEST_F(SandboxTest, RefusesSocketsProgramsAndOtherProcesses) {
  // Taken before the fork; inside a probe getpid() would name the child itself.
  pid_t parent = ::getpid();
  struct Case {
    const char* what;
    Probe probe;
  };
  // Signal 0 delivers nothing, so that row cannot hurt the test even if it gets through. The chmod
  // row uses the test's own file in the granted folder, so neither ownership nor the folder rules
  // would account for a refusal.
  const std::vector<Case> cases = {
      {"an AF_INET socket", [] { return making_socket(AF_INET, SOCK_STREAM); }},
      {"an AF_INET6 socket", [] { return making_socket(AF_INET6, SOCK_DGRAM); }},
      {"an AF_UNIX socket", [] { return making_socket(AF_UNIX, SOCK_STREAM); }},
      {"an AF_NETLINK socket", [] { return making_socket(AF_NETLINK, SOCK_RAW); }},
      {"a socket pair",
       [] {
         int ends[2];
         return outcome_of(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
       }},
      {"execve /bin/true",
       [] {
         // A successful execve would never return: /bin/true would exit with 0 and only the
         // missing report would give it away.
         char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
         char* envp[] = {nullptr};
         return outcome_of(::execve("/bin/true", argv, envp));
       }},
      {"ptrace of the test",
       [parent] {
         return outcome_of(static_cast<int>(::ptrace(PTRACE_ATTACH, parent, nullptr, nullptr)));
       }},
      {"reading the test's memory",
       [parent] {
         char buffer[8];
         iovec local{buffer, sizeof buffer};
         iovec remote{buffer, sizeof buffer};
         return outcome_of(static_cast<int>(::process_vm_readv(parent, &local, 1, &remote, 1, 0)));
       }},
      {"a signal to the test", [parent] { return outcome_of(::kill(parent, 0)); }},
      {"a new process", [] { return outcome_of(static_cast<int>(::fork())); }},
      {"a mount", [] { return outcome_of(::mount("none", "/tmp", "tmpfs", 0, nullptr)); }},
      {"a change of permissions",
       [this] { return outcome_of(::chmod((scratch_ / "given.txt").c_str(), 0777)); }},
      {"a change of owner",
       [this] { return outcome_of(::chown((scratch_ / "given.txt").c_str(), 0, 0)); }},
  };
  std::vector<Probe> probes;
  for (const Case& each : cases) probes.push_back(each.probe);
  Inside inside = run_sandboxed(plan_, probes);
  // Whether the filter could be installed is known only from the child's report, so the skip comes
  // after the run.
  if (!inside.layers.seccomp) GTEST_SKIP() << "this kernel or container allows no seccomp filter";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(inside.results[i], EPERM) << cases[i].what;
  }
}

TEST_F(SandboxTest, KeepsWhatTheEnginesWorkNeeds) {
  // Starting a thread and forking both rest on the clone family of calls, so the filter has to
  // tell them apart: the fork is refused above, the thread must work here.
  const std::vector<Probe> probes = {
      // A thread of its own, as a runtime may start.
      [] {
        int ran = 0;
        std::thread([&ran] { ran = 1; }).join();
        return ran == 1 ? 0 : EINVAL;
      },
      // Memory, also a large block within the cap.
      [] {
        // Filling the block with 'x' writes to all 64 MiB, so the memory is really used; it fits
        // in the 256 MiB the plan leaves free.
        std::vector<char> block(std::size_t{64} << 20, 'x');
        return block.back() == 'x' ? 0 : EINVAL;
      },
      [] { return outcome_of(::getpid()); },
  };
  Inside inside = run_sandboxed(plan_, probes);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(inside.results[i], 0) << "probe " << i << ": " << std::strerror(inside.results[i]);
  }
}

TEST_F(SandboxTest, AnAllocationPastTheMemoryCapFailsCleanly) {
  const std::vector<Probe> probes = {
      [] {
        // 1 GiB cannot fit in the 256 MiB left under the cap, however much was mapped before, so
        // malloc has to return null.
        void* block = std::malloc(std::size_t{1} << 30);
        // The volatile write keeps the compiler from dropping the unused malloc and free pair,
        // which would make the null check meaningless.
        if (block != nullptr) static_cast<volatile char*>(block)[0] = 1;
        std::free(block);
        return block == nullptr ? ENOMEM : 0;
      },
      [] {
        try {
          // Caught in the probe itself, the bad_alloc is reported as ENOMEM; left to run_sandboxed
          // it would become the general -2.
          std::vector<char> block(std::size_t{2} << 30);
          return 0;
        } catch (const std::bad_alloc&) {
          return ENOMEM;
        }
      },
  };
  Inside inside = run_sandboxed(plan_, probes);
  ASSERT_TRUE(inside.layers.limits);
  EXPECT_EQ(inside.results[0], ENOMEM) << "malloc past the cap";
  EXPECT_EQ(inside.results[1], ENOMEM) << "new past the cap";
}

TEST(SandboxLayers, SayWhatIsMissing) {
  struct Case {
    SandboxLayers layers;
    const char* text;
  };
  // The first four values are no_new_privs, landlock, seccomp and limits. The rows with one, two
  // and three missing layers cover the joining with "and" and with commas. In the last row the
  // fifth value is set, and the text names the switch instead of listing what is missing.
  const std::vector<Case> cases = {
      {{true, 3, true, true, false}, "Documents are read in a sandbox."},
      {{true, 0, true, true, false},
       "Documents are read in a partial sandbox: the system offers no file-system confinement "
       "(Landlock)."},
      {{true, 0, false, true, false},
       "Documents are read in a partial sandbox: the system offers no file-system confinement "
       "(Landlock) and no system-call filter (seccomp)."},
      {{false, 0, false, true, false},
       "Documents are read in a partial sandbox: the system offers no privilege lock, no "
       "file-system confinement (Landlock) and no system-call filter (seccomp)."},
      {{false, 0, false, false, true},
       "Documents are read without a sandbox: QUILLMARCH_SANDBOX=off is set."},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(describe(each.layers), each.text);
    EXPECT_EQ(sandbox_layers_from_json(to_json(each.layers)), each.layers);
  }
  EXPECT_FALSE(sandbox_layers_from_json(Json{{"landlock", -1}}));
  EXPECT_FALSE(sandbox_layers_from_json(Json{{"seccomp", "yes"}}));
}

TEST(SandboxMemoryCap, ReadsBytesWithAUnit) {
  struct Case {
    std::optional<std::string_view> text;
    std::uint64_t bytes;
  };
  // A number without a unit counts bytes, and "768m" shows that a small letter works: 768 times
  // 2^20 is 805306368. Text that cannot be used gives the default rather than an error. The last
  // row is already too large for 64 bits before its unit is applied.
  const std::vector<Case> cases = {
      {std::nullopt, kDefaultMemoryCap},
      {"8G", std::uint64_t{8} << 30},
      {"768m", std::uint64_t{768} << 20},
      {"1073741824", std::uint64_t{1} << 30},
      {"", kDefaultMemoryCap},
      {"G", kDefaultMemoryCap},
      {"-1G", kDefaultMemoryCap},
      {"12 G", kDefaultMemoryCap},
      {"1K", kDefaultMemoryCap},  // below the least an engine can work in
      {"99999999999999999999G", kDefaultMemoryCap},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(memory_cap_from(each.text), each.bytes) << (each.text ? *each.text : "(none)");
  }
}

}  // namespace
}  // namespace qm::engine
