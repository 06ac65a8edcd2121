#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "util/unique_fd.h"
#include "util/result.h"

namespace qm::engine {

// How a process ended.
struct ExitStatus {
  enum class How { Exited, Signalled, Unknown };
  How how = How::Unknown;
  int number = 0;  // the exit code or the signal

  // "SIGSEGV", "exit code 3".
  std::string describe() const;
};

// One engine process and the app's end of its socket, owned together:
// dropping it kills and reaps the process, so none is ever left behind.
class EngineProcess {
 public:
  // Starts `<executable> engine` with its end of a new socket pair on
  // kEngineSocketFd, standard input on /dev/null, standard output on the
  // app's standard error, default signal handling,
  // and OMP_THREAD_LIMIT=1 in its environment (an OpenMP runtime reads it
  // when it is loaded, before the engine's own code runs) with huge pages
  // asked of the memory allocator in GLIBC_TUNABLES. The app's end is
  // non-blocking; every other descriptor of ours is close-on-exec. The
  // error is the system's reason.
  static Result<EngineProcess> spawn(const std::filesystem::path& executable);

  EngineProcess(EngineProcess&& other) noexcept;
  EngineProcess& operator=(EngineProcess&& other) noexcept;
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess();

  int socket() const { return socket_.get(); }
  pid_t pid() const { return pid_; }

  // Sends SIGKILL, unless the process was reaped already.
  void kill();

  // Waits for the process to end and collects how it did.
  ExitStatus reap();

  // Gives a process that closed its socket `grace` to end by itself, then
  // kills it: one that closes the socket and runs on would otherwise keep
  // the caller waiting for ever.
  ExitStatus reap_within(std::chrono::milliseconds grace);

 private:
  EngineProcess(UniqueFd socket, pid_t pid) : socket_(std::move(socket)), pid_(pid) {}
  void release();

  UniqueFd socket_;
  pid_t pid_ = -1;
  std::optional<ExitStatus> ended_;
};

}  // namespace qm::engine
