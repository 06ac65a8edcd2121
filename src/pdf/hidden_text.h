#pragma once

#include <optional>
#include <vector>

#include "pdf/page_text.h"
#include "pdf/pdfium.h"
#include "pdf/rect.h"
#include "util/result.h"

namespace qm::pdf {

// Which of a page's characters show on it, found by drawing the page: a
// character is hidden when its text object puts no ink inside its cell (the
// box the engine reports for it). That is text in an optional-content layer
// that is off, text clipped away, text painted over by later opaque
// content, and glyphs of a Type 3 font drawn away from their cells; text
// outside the page as displayed (beyond the crop box) is hidden by its
// place alone. Text in the invisible rendering mode is a text layer over a
// picture (a searchable scan) and counts as shown where the page has ink
// under it.
//
// Drawing costs time, so only pages that can hide text that way are drawn:
// those with optional content, text under a clip other than one rectangle
// around it, text in a Type 3 font, or filled shapes and images drawn over
// text, each text object taken out in turn; and pages with invisible text,
// drawn once to see what lies under it. Every other page only has its
// characters' places checked.
struct PageInk {
  // By position in the PageText the analysis was given.
  std::vector<bool> hidden;
  // Where a character's ink lies when its text object draws away from its
  // cells as well (a Type 3 glyph): the cell united with all its object
  // draws; nothing when the cell is where its ink is.
  std::vector<std::optional<Rect>> ink;
  // Objects that put nothing on the page as shown (hidden text objects,
  // everything in an off layer): taking them out changes no pixel.
  std::vector<FPDF_PAGEOBJECT> unseen;
  // Whether some hidden character belongs to a text object that also shows
  // ink, or an unseen object lies inside a form: the page cannot be cleaned
  // by taking whole objects out of its own list.
  bool entangled = false;
  // Whether the page was drawn to find these.
  bool drawn = false;

  bool any_hidden() const;
};

// The analysis of `page` (loaded, as shown) for `text`, its characters.
Result<PageInk> page_ink(FPDF_PAGE page, const PageText& text);

// The characters of `text` whose flag in `keep` is set, and the white space
// between them, in order: their offsets move, their boxes and indexes stay.
PageText selected_chars(const PageText& text, const std::vector<bool>& keep);

}  // namespace qm::pdf
