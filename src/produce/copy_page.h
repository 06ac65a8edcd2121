#pragma once

#include "pdf/document.h"
#include "pdf/handles.h"
#include "produce/output_document.h"
#include "util/result.h"

namespace qm::produce {

// Appends source page `index` as vector content: annotations and form
// fields flattened in their print appearance, every annotation left removed.
// Answers the new page, loaded.
Result<pdf::PageHandle> copy_page(const OutputDocument& output, const pdf::Document& source,
                                  int index);

}  // namespace qm::produce
