#include "ocr/single_thread.h"

#include <omp.h>

namespace qm::ocr {

void keep_recognition_single_threaded() {
  // No parallel level may be active, so every parallel region, whatever
  // thread count it asks for, runs on this thread alone.
  omp_set_max_active_levels(0);
}

}  // namespace qm::ocr
