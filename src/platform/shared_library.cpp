/*
 * Wraps dlopen, dlsym and dlclose in an object that owns the library handle, closing it on
 * destruction or when another library is moved in.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace qm::platform {

Result<SharedLibrary> SharedLibrary::open(const std::string& name) {
  // All undefined functions are resolved here, so a missing one fails the load rather than a later
  // call.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return fail(reason != nullptr ? reason : "cannot load " + name);
  }
  return SharedLibrary(handle, name);
}

// The emptied handle keeps the moved-from object from closing the library.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    name_ = std::move(other.name_);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
  return dlsym(handle_, name);
}

std::string shared_library_file_name(const std::string& stem) {
  return "lib" + stem + ".so";
}

}  // namespace qm::platform
