#pragma once

#include <string>

#include "util/result.h"

namespace qm::platform {

// A loaded shared library. Move-only; the library stays loaded for as long
// as the object lives.
class SharedLibrary {
 public:
  // `name` is either a path (anything containing '/') or a bare file name
  // looked up through the system's normal library search.
  static Result<SharedLibrary> open(const std::string& name);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of an exported symbol, or nullptr when it is missing.
  void* symbol(const char* name) const;
  const std::string& name() const { return name_; }

 private:
  SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

  void* handle_ = nullptr;
  std::string name_;
};

// The platform's file name for a library called `stem`: "lib{stem}.so".
std::string shared_library_file_name(const std::string& stem);

}  // namespace qm::platform
