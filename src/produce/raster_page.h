#pragma once

#include <span>

#include "pdf/document.h"
#include "pdf/handles.h"
#include "pdf/render.h"
#include "produce/job.h"
#include "produce/output_document.h"
#include "util/result.h"

namespace qm::produce {

inline constexpr int kProducedJpegQuality = 85;

// A flattened page, loaded, and the resolution it was drawn at.
struct RasterPage {
  pdf::PageHandle page;
  int dpi = 0;
};

// The highest resolution up to `dpi` at which a page of `width` × `height`
// points can be rendered (see pdf::render_fits), or 0 when even 1 dpi is
// too much.
int fitting_dpi(float width, float height, int dpi);

// Appends the source page as one picture at `dpi` with the redactions
// burned in and their reasons written over them; nothing of the page's own
// text or vector content survives. A page too large for that resolution is
// drawn at the highest one that fits, which the answer tells.
Result<RasterPage> raster_page(const OutputDocument& output, const pdf::Page& source_page,
                               std::span<const Redaction* const> redactions, int dpi);

// Blacks out every rectangle (its covered_area), widened by a pixel on each
// side, inside the picture.
void burn_redactions(pdf::RgbImage& picture, std::span<const Redaction* const> redactions);

// The reason of one redaction in white over its first rectangle, when it
// fits, on a flattened page of width × height points.
Result<void> draw_label(const OutputDocument& output, pdf::FPDF_PAGE page, float width,
                        float height, const Redaction& redaction);

// The label's font size for a box `box_height` points high: 0.62 of it,
// kept within 4..9 points.
float label_font_size(float box_height);

}  // namespace qm::produce
