#pragma once

#include "ocr/recognized_page.h"
#include "pdf/page_text.h"

namespace qm::ocr {

// Words read with less confidence than this (0 to 100) are dropped.
//
// Measured with the English model on scans made from pages of known text
// at 7 to 14 points: on scans of 150 dpi and more, correctly read words
// score 45 and up, except the halves of an e-mail address split at its
// "@", which fell to 34; on poor 100 dpi scans of 7-point text, to 25.
// Cyrillic and Greek read with the same model give nonsense at 0 to 92,
// two thirds of it at 30 or more. No threshold separates the two, and a
// dropped word can be a number that should have been redacted, so the
// threshold stays low: it drops only what the model doubts most. Text in
// another script is read properly by choosing its language's model.
inline constexpr int kMinWordConfidence = 30;

// The page's words that pass kMinWordConfidence as the page text a text
// layer would give: words in reading order, separated by a space, or by a
// line break where a new line begins; each character boxed by its glyph's
// horizontal extent and its word's height, in fractions of the image, which
// is the page as displayed. Page words and the scan read it as they read
// a born-digital page.
pdf::PageText to_page_text(const RecognizedPage& page);

}  // namespace qm::ocr
