#pragma once

#include "pdf/document.h"
#include "pdf/pdfium.h"
#include "util/result.h"

namespace qm::pdf {

// What a copied page held that it does not show.
enum class HiddenContent {
  None,       // nothing
  Removed,    // objects that drew nothing, now taken out
  Entangled,  // hidden text inside objects that also show: only a picture of it is safe
};

// Takes out of a copy of `source` (loaded) every object that puts nothing
// on the source page as shown (see PageInk::unseen): text in a layer that
// is off, clipped away, painted over or outside the page, and everything
// else in a layer that is off. The source page is the one judged: a copy
// in another document has no optional-content configuration, in which
// every layer would count as on. The copy keeps the source's objects in
// their order, with whatever flattening added after them. Its content must
// be generated afterwards. Nothing is taken out of an entangled page.
Result<HiddenContent> remove_unseen_objects(FPDF_PAGE copy, const Page& source);

}  // namespace qm::pdf
