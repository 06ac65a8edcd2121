#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"
#include "util/unique_fd.h"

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
  // asked of the memory allocator in GLIBC_TUNABLES, and a private scratch
  // folder of its own, named in QUILLMARCH_ENGINE_SCRATCH, which goes when
  // the process does. The app's end is non-blocking; every other
  // descriptor of ours is close-on-exec. The error is the system's reason.
  static Result<EngineProcess> spawn(const std::filesystem::path& executable);

  EngineProcess(EngineProcess&& other) noexcept;
  EngineProcess& operator=(EngineProcess&& other) noexcept;
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess();

  int socket() const { return socket_.get(); }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& scratch() const { return scratch_; }

  // Sends SIGKILL, unless the process was reaped already.
  void kill();

  // Waits for the process to end and collects how it did.
  ExitStatus reap();

  // Gives a process that closed its socket `grace` to end by itself, then
  // kills it: one that closes the socket and runs on would otherwise keep
  // the caller waiting for ever.
  ExitStatus reap_within(std::chrono::milliseconds grace);

 private:
  EngineProcess(UniqueFd socket, pid_t pid, std::filesystem::path scratch)
      : socket_(std::move(socket)), pid_(pid), scratch_(std::move(scratch)) {}
  void release();
  void remove_scratch();

  UniqueFd socket_;
  pid_t pid_ = -1;
  std::filesystem::path scratch_;
  std::optional<ExitStatus> ended_;
};

}  // namespace qm::engine
