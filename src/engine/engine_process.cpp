#include "engine/engine_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include "engine/protocol.h"
#include "engine/sandbox.h"
#include "platform/known_folders.h"
#include "util/os_error.h"

extern char** environ;

namespace qm::engine {
namespace {

ExitStatus status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return {ExitStatus::How::Exited, WEXITSTATUS(wait_status)};
  if (WIFSIGNALED(wait_status)) return {ExitStatus::How::Signalled, WTERMSIG(wait_status)};
  return {};
}

constexpr std::string_view kTunables = "GLIBC_TUNABLES=";
// Engines move whole documents through memory, a hundred megabytes and more
// at a time, and fresh memory comes a small page at a time: huge pages cut
// the cost of a produced document's assembly and check by half and more
// where the system offers them on request, and change nothing elsewhere.
constexpr std::string_view kHugePages = "glibc.malloc.hugetlb=1";

// The app's environment with the engine's own settings on top; tunables the
// user set stay, the engine's joined to them.
std::vector<std::string> engine_environment(const std::filesystem::path& scratch) {
  std::vector<std::string> entries;
  std::string tunables = std::string(kTunables) + std::string(kHugePages);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("OMP_THREAD_LIMIT=")) continue;
    if (text.starts_with(std::string(kScratchVariable) + "=")) continue;
    if (text.starts_with(kTunables)) {
      tunables = text.find("glibc.malloc.hugetlb=") == std::string_view::npos
                     ? std::string(text) + ":" + std::string(kHugePages)
                     : std::string(text);
      continue;
    }
    entries.emplace_back(text);
  }
  entries.emplace_back("OMP_THREAD_LIMIT=1");
  entries.push_back(std::string(kScratchVariable) + "=" + scratch.string());
  entries.push_back(std::move(tunables));
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's attribute and file-action objects, destroyed with the scope.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Signals the app blocks or ignores on its threads must not carry over,
// except an ignored SIGXFSZ: a write past the file-size limit should then
// fail with its error in the engine as in the app, not end the engine.
void reset_signals(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGXFSZ);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

std::string ExitStatus::describe() const {
  switch (how) {
    case How::Exited:
      return "exit code " + std::to_string(number);
    case How::Signalled:
      if (const char* name = sigabbrev_np(number)) return std::string("SIG") + name;
      return "signal " + std::to_string(number);
    case How::Unknown:
      break;
  }
  return "ended in an unknown way";
}

Result<EngineProcess> EngineProcess::spawn(const std::filesystem::path& executable) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return fail(os_error_text(errno));
  }
  UniqueFd app_end(ends[0]);
  UniqueFd engine_end(ends[1]);
  std::string scratch = (platform::temporary_folder() / "quillmarch-engine-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) return fail(os_error_text(errno));
  // Owned from here: a failed start removes it.
  EngineProcess owner(UniqueFd(), -1, scratch);

  SpawnSetup setup;
  reset_signals(setup.attributes);
  // dup2 onto the known descriptor clears close-on-exec there, also when the
  // engine's end already has that number.
  posix_spawn_file_actions_adddup2(&setup.actions, engine_end.get(), kEngineSocketFd);
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  // The call front end prints its answer on standard output; whatever the
  // engine's libraries print goes with the diagnostics instead.
  posix_spawn_file_actions_adddup2(&setup.actions, 2, 1);

  std::vector<std::string> arguments{executable.string(), "engine"};
  auto argv = pointers_to(arguments);
  auto environment = engine_environment(scratch);
  auto envp = pointers_to(environment);
  pid_t pid = -1;
  if (int error =
          posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
      error != 0) {
    return fail(os_error_text(error));
  }
  engine_end.reset();

  int flags = ::fcntl(app_end.get(), F_GETFL);
  ::fcntl(app_end.get(), F_SETFL, flags | O_NONBLOCK);
  owner.scratch_.clear();
  return EngineProcess(std::move(app_end), pid, scratch);
}

EngineProcess::EngineProcess(EngineProcess&& other) noexcept
    : socket_(std::move(other.socket_)),
      pid_(std::exchange(other.pid_, -1)),
      scratch_(std::exchange(other.scratch_, {})),
      ended_(std::exchange(other.ended_, std::nullopt)) {}

EngineProcess& EngineProcess::operator=(EngineProcess&& other) noexcept {
  if (this != &other) {
    release();
    socket_ = std::move(other.socket_);
    pid_ = std::exchange(other.pid_, -1);
    scratch_ = std::exchange(other.scratch_, {});
    ended_ = std::exchange(other.ended_, std::nullopt);
  }
  return *this;
}

EngineProcess::~EngineProcess() {
  release();
}

void EngineProcess::release() {
  socket_.reset();
  if (pid_ > 0 && !ended_) {
    kill();
    reap();
  }
  pid_ = -1;
  remove_scratch();
}

// Only once the process is gone, so that it cannot write there meanwhile.
void EngineProcess::remove_scratch() {
  if (scratch_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
  scratch_.clear();
}

// A reaped process's number may belong to another process by now, so only
// an unreaped one (a zombie at worst) is ever signalled.
void EngineProcess::kill() {
  if (pid_ > 0 && !ended_) ::kill(pid_, SIGKILL);
}

ExitStatus EngineProcess::reap() {
  if (ended_) return *ended_;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  ended_ = done == pid_ ? status_of(status) : ExitStatus{};
  remove_scratch();
  return *ended_;
}

ExitStatus EngineProcess::reap_within(std::chrono::milliseconds grace) {
  if (ended_) return *ended_;
  auto until = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      remove_scratch();
      return *(ended_ = status_of(status));
    }
    if (done < 0 && errno != EINTR) return *(ended_ = ExitStatus{});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill();
  return reap();
}

}  // namespace qm::engine
