#pragma once

#include <filesystem>

#include "util/result.h"

namespace qm::state {

// An exclusive lock on "<state file>.lock", held for one read-modify-write
// of the state file, so that several running copies of the program apply
// their changes one after the other instead of overwriting each other's.
// The lock file itself stays: removing it would let two processes lock two
// different files of the same name.
class StateLock {
 public:
  // Creates the state file's folder if needed, then waits for the lock. A
  // copy that keeps it for more than ten seconds is taken to be stuck, and
  // the error says so rather than hanging the caller.
  static Result<StateLock> acquire(const std::filesystem::path& state_path);

  StateLock(StateLock&& other) noexcept;
  StateLock& operator=(StateLock&&) = delete;
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  ~StateLock();

 private:
  explicit StateLock(int fd) : fd_(fd) {}

  int fd_;
};

// "<state file>.lock".
std::filesystem::path lock_path(const std::filesystem::path& state_path);

}  // namespace qm::state
