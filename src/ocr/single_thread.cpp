#include "ocr/single_thread.h"

#include <dlfcn.h>

#include <cstdlib>

namespace qm::ocr {
namespace {

using SetMaxActiveLevels = void (*)(int);

// The recogniser brings its OpenMP runtime with it; a build without one
// has no parallel regions to turn off.
SetMaxActiveLevels set_max_active_levels() {
  static const auto entry =
      reinterpret_cast<SetMaxActiveLevels>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
  return entry;
}

}  // namespace

void keep_recognition_single_threaded() {
  // Once: the environment is shared by every thread, and changing it while
  // another reads it is unsafe.
  static const bool exported = ::setenv("OMP_THREAD_LIMIT", "1", /*overwrite=*/0) == 0;
  (void)exported;
  // No parallel level may be active, so every parallel region, whatever
  // thread count it asks for, runs on this thread alone.
  if (SetMaxActiveLevels entry = set_max_active_levels()) entry(0);
}

}  // namespace qm::ocr
