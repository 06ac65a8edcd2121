#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/pdf_writer.h"
#include "pdf/words.h"

// Scanned pages made in the test: a page of known text is rendered by the
// engine, and its picture alone becomes a page, as a scanner would make it.
namespace qm::testing {

// A letter page of text with the kinds of data the detectors look for.
PageSpec known_text_page();

// The words the page shows, in reading order.
std::vector<std::string> known_words();

// A PDF of one page holding only the JPEG picture of page 0 of `source`
// rendered at `dpi`. With a rotation (90, 180 or 270), the picture is stored
// turned back by it and the page carries /Rotate, so the page displays
// exactly as the source does.
std::string scanned_copy(const std::string& source, int dpi, int rotation = 0);

// A PDF of one page holding only the picture of page 0 of `source` rendered
// at `dpi` and turned clockwise by `degrees` about its centre, on a white
// sheet that holds all of it; the page has the sheet's size and no
// /Rotate: a page fed into the scanner sideways or aslant.
std::string turned_scan(const std::string& source, int dpi, double degrees);

// Where a rectangle of a width × height page (fractions of it) lies on the
// page turned_scan makes of it: the rectangle around its turned corners.
pdf::Rect turned_rect(const pdf::Rect& rect, float width, float height, double degrees);

// A PDF page of a mid-grey picture with /Rotate `rotation`: a scan with
// nothing to read, for placing text on.
std::string grey_page(float width, float height, int rotation);

// The share of `expected` words found in `found` with the same text at an
// overlapping rectangle, each found word used once.
double recall(const std::vector<pdf::Word>& expected, const std::vector<pdf::Word>& found);

}  // namespace qm::testing
