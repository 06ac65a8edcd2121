#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/handles.h"
#include "produce/output_document.h"
#include "produce/reasons.h"
#include "util/result.h"

namespace qm::produce {

inline constexpr const char* kDocumentWithheldHeading = "Document withheld";
inline constexpr const char* kPageWithheldHeading = "Page withheld in full";

// What a page standing in for withheld content says: a heading and the
// lines under it. It is the page's only text, so the load files' text of a
// withheld document is this and nothing of the original.
struct SlipSheet {
  std::string heading;
  std::vector<std::string> lines;
};

// "Document withheld", the reason's code and description, the user's
// description when there is one, and how many pages are withheld.
SlipSheet document_slip_sheet(const Reason& reason, std::string_view description, int pages);

// "Page withheld in full" and the reason.
SlipSheet page_slip_sheet(const Reason& reason, std::string_view description);

// The page size of a slip sheet for a document without pages: US Letter.
inline constexpr float kSlipSheetWidth = 612;
inline constexpr float kSlipSheetHeight = 792;

// Appends a page of `width` x `height` points to the output with the slip
// sheet's text, wrapped to the page, and answers it loaded.
Result<pdf::PageHandle> add_slip_sheet(const OutputDocument& output, float width, float height,
                                       const SlipSheet& sheet);

// The text wrapped into lines of at most `columns` characters, breaking
// between words where it can and inside a word longer than a line.
std::vector<std::string> wrap_text(std::string_view text, std::size_t columns);

}  // namespace qm::produce
