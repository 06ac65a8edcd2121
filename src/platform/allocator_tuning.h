#pragma once

namespace qm::platform {

// Keeps freed memory in the process instead of handing it back to the
// system after every page: rendering and text extraction allocate and free
// the same large blocks page after page, and returning them each time costs
// more in page faults than the work itself. Call once, before any thread.
void tune_allocator_for_page_work();

}  // namespace qm::platform
