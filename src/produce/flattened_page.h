#pragma once

#include <span>

#include "pdf/document.h"
#include "pdf/handles.h"
#include "pdf/invisible_text.h"
#include "produce/job.h"
#include "produce/output_document.h"
#include "produce/redacted_text.h"
#include "produce/searchable_layer.h"
#include "util/result.h"

namespace qm::produce {

enum class SearchableText { Off, Keep };

// A redacted page as built: the picture with its boxes and labels, loaded,
// with what it hides and what became of its searchable text.
struct FlattenedPage {
  pdf::PageHandle page;
  int dpi = 0;  // the resolution it was drawn at
  RedactedPage redacted;
  TextLayer layer = TextLayer::Off;
};

// Flattens source page `index` with its redactions (see raster_page) and,
// when asked, gives it back the words of its text layer, or of its reading
// when it is a scan, that lie clear of every box (see add_searchable_text).
Result<FlattenedPage> flatten_redacted_page(const OutputDocument& output,
                                            pdf::InvisibleText& writer, const pdf::Document& source,
                                            int index, std::span<const Redaction* const> redactions,
                                            int dpi, SearchableText searchable,
                                            const SourceReading& reading = {});

}  // namespace qm::produce
