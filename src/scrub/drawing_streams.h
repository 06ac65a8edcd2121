#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include <set>

namespace qm::scrub {

// The streams that draw what the pages show, and the resources they draw
// with: page contents, form XObjects (appearances among them), images,
// patterns, shadings, functions, glyph procedures, font programs, character
// maps and colour profiles. Their bytes are the page itself, or binary data
// in which a short word turns up by chance (a "TeX" in a character map, a
// "Microsoft" in a font's copyright notice), so a search for hidden text
// passes them by.
std::set<QPDFObjGen> drawing_streams(QPDF& pdf);

}  // namespace qm::scrub
