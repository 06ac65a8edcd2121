#pragma once

#include "pdf/document.h"
#include "pdf/handles.h"
#include "produce/output_document.h"
#include "util/result.h"

namespace qm::produce {

// Appends `count` source pages from `first` on as vector content, in one
// import, so resources the pages share (fonts, images) are copied once.
Result<void> import_pages(const OutputDocument& output, const pdf::Document& source, int first,
                          int count);

// Flattens imported page `index` of the output for print (annotations and
// form fields become page content) and removes every annotation left.
// Answers the page, loaded.
Result<pdf::PageHandle> flatten_copied_page(const OutputDocument& output, int index);

}  // namespace qm::produce
