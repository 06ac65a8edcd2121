#pragma once

#include "pdf/pdfium.h"
#include "pdf/rect.h"

// What a page's objects tell of the ways it can hide text, without drawing
// it. For use inside Pdfium::locked, with its table.
namespace qm::pdf {

// How much of a page must be drawn to tell what it hides.
enum class Drawing {
  None,       // nothing: it cannot hide text other than by its place
  Invisible,  // a picture, to see whether its invisible text lies over ink
  Full,       // a picture with each text object and without it
};

// Looks at the page's objects without measuring them, but for shapes and
// images drawn after text, which are measured against the text before
// them: optional content, a Type 3 font or a clip that can hide part of a
// text object, or an opaque fill or picture over text ask for Full;
// invisible text for Invisible.
Drawing drawing_needed(const PdfiumApi& api, FPDF_PAGE page);

// Whether the object lies in marked optional content.
bool is_optional_content(const PdfiumApi& api, FPDF_PAGEOBJECT object);
// Whether a text object is in a Type 3 font, whose glyphs may draw anywhere.
bool is_type3(const PdfiumApi& api, FPDF_PAGEOBJECT text);
// Whether a text object paints nothing (invisible rendering modes).
bool invisible_mode(const PdfiumApi& api, FPDF_PAGEOBJECT text);
// Whether a rectangle in fractions of the page as displayed meets the page.
bool on_page(const Rect& r);

}  // namespace qm::pdf
