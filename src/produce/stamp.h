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

// Whether a stamp is printed on white, so it stays legible over whatever the
// page has under it (a form's footer, a line of a scan).
enum class StampBacking { None, White };

// The Bates label at "position", and the legend, when not blank, on the
// same edge at the other side.
Result<void> stamp_page(const OutputDocument& output, pdf::FPDF_PAGE page, const Bates& bates,
                        std::string_view label, StampBacking backing = StampBacking::None);

// One line of text placed `margin` points in from the edges the position
// code names, as the page is displayed, reading upright whatever the page's
// own rotation; with a backing, on a white box kBackingPadding wider than
// the text on every side.
Result<void> stamp_text(const OutputDocument& output, pdf::FPDF_PAGE page, std::string_view text,
                        pdf::FPDF_FONT font, float size, float margin, std::string_view position,
                        Colour colour, StampBacking backing = StampBacking::None);

// The position code of the legend for the label's code: same edge, other side.
std::string legend_position(std::string_view position);

}  // namespace qm::produce
