#include "platform/allocator_tuning.h"

#include <malloc.h>

namespace qm::platform {

void tune_allocator_for_page_work() {
  // Blocks up to 64 MiB (a page picture at the widest viewer size) come from
  // the heap and are reused; up to 256 MiB of free heap is kept before any
  // is returned.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace qm::platform
