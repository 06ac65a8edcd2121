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

// Appends source page `index` as one picture at `dpi` with the redactions
// burned in and their reasons written over them; nothing of the page's own
// text or vector content survives. Answers the new page, loaded.
Result<pdf::PageHandle> raster_page(const OutputDocument& output, const pdf::Document& source,
                                    int index, std::span<const Redaction* const> redactions,
                                    int dpi);

// Blacks out every rectangle, widened by a pixel on each side, inside the picture.
void burn_redactions(pdf::RgbImage& picture, std::span<const Redaction* const> redactions);

// The reason of one redaction in white over its first rectangle, when it
// fits, on a flattened page of width × height points.
Result<void> draw_label(const OutputDocument& output, pdf::FPDF_PAGE page, float width,
                        float height, const Redaction& redaction);

// The label's font size for a box `box_height` points high: 0.62 of it,
// kept within 4..9 points.
float label_font_size(float box_height);

}  // namespace qm::produce
