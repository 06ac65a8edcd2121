#pragma once

#include "pdf/document.h"
#include "pdf/pdfium.h"
#include "produce/output_document.h"
#include "util/result.h"

namespace qm::produce {

// What a copied page held that it does not show.
enum class HiddenContent {
  None,       // nothing
  Removed,    // objects that drew nothing, now taken out
  Entangled,  // hidden text inside objects that also show: only a picture of it is safe
};

// Takes out of a copied page (loaded, flattened) every object that puts
// nothing on its source page as shown (see pdf::PageInk::unseen): text in a
// layer that is off, clipped away, painted over or outside the page, and
// everything else in a layer that is off. The source page is the one
// judged: the copy's document has no optional-content configuration, in
// which every layer would count as on. The copy keeps the source's objects
// in their order, with what flattening added after them. Its content must
// be generated afterwards (finish_page). Nothing is taken out of an
// entangled page.
Result<HiddenContent> remove_unseen_objects(pdf::FPDF_PAGE copy, const pdf::Page& source);

// Puts the page appended last in place of page `index`, which goes.
Result<void> replace_with_last_page(const OutputDocument& output, int index);

}  // namespace qm::produce
