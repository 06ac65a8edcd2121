#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "pdf/pdfium_api.h"
#include "platform/shared_library.h"
#include "util/result.h"

namespace qm::pdf {

// A library with every entry point of PdfiumApi resolved, not yet initialised.
struct BoundLibrary {
  platform::SharedLibrary library;
  PdfiumApi api;
};

// Loads `name` (a path or a bare file name) and resolves the whole entry
// point table; one missing entry point fails the binding.
Result<BoundLibrary> bind_library(const std::string& name);

// The initialised PDFium library. Every call goes through `call`, which
// holds its lock for that one call only, so concurrent callers interleave
// call by call.
class Pdfium {
 public:
  explicit Pdfium(BoundLibrary bound);
  Pdfium(const Pdfium&) = delete;
  Pdfium& operator=(const Pdfium&) = delete;

  template <typename Fn, typename... Args>
  auto call(Fn PdfiumApi::*entry, Args&&... args) const {
    std::scoped_lock lock(mutex_);
    return (api_.*entry)(std::forward<Args>(args)...);
  }

  // Runs `work` with the table under one hold of the lock: for call pairs
  // whose second call reads state the first one left behind (PDFium's
  // last-error code), which another thread could overwrite between, and for
  // runs of many tiny calls (a page's characters) where taking the lock per
  // call would cost more than the calls. Keep such runs to one page.
  template <typename Work>
  auto locked(Work&& work) const {
    std::scoped_lock lock(mutex_);
    return std::forward<Work>(work)(api_);
  }

  const std::string& library_name() const { return library_.name(); }

 private:
  platform::SharedLibrary library_;
  PdfiumApi api_;
  mutable std::mutex mutex_;
};

// Stores the process-wide library. The first one stored wins; later ones
// are dropped without being used.
void install_pdfium(std::unique_ptr<Pdfium> pdfium);

// Whether start-up has stored the library.
bool pdfium_installed();

// The process-wide library. Reading it before start-up stored it is a
// programming error and throws std::logic_error.
const Pdfium& pdfium();

}  // namespace qm::pdf
