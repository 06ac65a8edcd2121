#pragma once

#include "pdf/unseen_objects.h"
#include "produce/output_document.h"
#include "util/result.h"

namespace qm::produce {

using pdf::HiddenContent;
using pdf::remove_unseen_objects;

// Puts the page appended last in place of page `index`, which goes.
Result<void> replace_with_last_page(const OutputDocument& output, int index);

}  // namespace qm::produce
