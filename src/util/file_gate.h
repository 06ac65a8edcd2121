#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"
#include "util/unique_fd.h"

namespace qm {

// Where a process gets the files it reads and writes. Outside an engine,
// from the file system itself. An engine cannot open the user's files at
// all (its sandbox forbids it): the app opens what a request needs and
// hands the descriptors over with it, and makes the engine's new files on
// its behalf, in the folders the request writes to and nowhere else.
class FileGate {
 public:
  virtual ~FileGate() = default;

  // A file the request reads, opened by the app with the checks of
  // pdf::open_source_file; the error is the final message.
  virtual Result<UniqueFd> open_to_read(const std::string& path) = 0;

  // A file the app created empty for the request to fill.
  virtual Result<UniqueFd> open_to_write(const std::string& path) = 0;

  // A new temporary file in `folder`, for StagedFile; the error is the
  // system's description.
  struct Staged {
    UniqueFd fd;
    std::filesystem::path path;
  };
  virtual Result<Staged> stage(const std::filesystem::path& folder) = 0;

  // Names a staged file: 0, or the error number (EEXIST when `replace` is
  // false and the name is taken).
  enum class Naming { KeepExisting, Replace };
  virtual int place(const std::filesystem::path& staged, const std::filesystem::path& path,
                    Naming naming) = 0;

  // Drops a staged file that will not be named.
  virtual void discard(const std::filesystem::path& staged) = 0;

  // Makes the folder, which may exist already: 0 or the error number.
  virtual int make_folder(const std::filesystem::path& path) = 0;
};

// The gate in force on this process, or nullptr for the file system.
FileGate* file_gate();

// Puts a gate in force for as long as the guard lives.
class FileGateScope {
 public:
  explicit FileGateScope(FileGate& gate);
  FileGateScope(const FileGateScope&) = delete;
  FileGateScope& operator=(const FileGateScope&) = delete;
  ~FileGateScope();

 private:
  FileGate* previous_;
};

}  // namespace qm
