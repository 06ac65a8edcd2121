#pragma once

#include <string_view>

#include "pdf/handles.h"
#include "produce/job.h"
#include "produce/output_document.h"
#include "util/result.h"

namespace qm::produce {

struct Colour {
  unsigned int red, green, blue, alpha;
};

// The Bates label at "position", and the legend, when not blank, on the
// same edge at the other side.
Result<void> stamp_page(const OutputDocument& output, pdf::FPDF_PAGE page, const Bates& bates,
                        std::string_view label);

// One line of text placed `margin` points in from the edges the position
// code names, as the page is displayed, reading upright whatever the page's
// own rotation.
Result<void> stamp_text(const OutputDocument& output, pdf::FPDF_PAGE page, std::string_view text,
                        pdf::FPDF_FONT font, float size, float margin, std::string_view position,
                        Colour colour);

// The position code of the legend for the label's code: same edge, other side.
std::string legend_position(std::string_view position);

}  // namespace qm::produce
