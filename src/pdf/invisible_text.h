#pragma once

#include <span>
#include <string_view>

#include "pdf/handles.h"
#include "pdf/words.h"
#include "util/result.h"

namespace qm::pdf {

// Lays words on the pages of one document as invisible text, so that
// search, selection and text extraction find each word where the page's
// picture shows it, while the page looks exactly as before.
//
// Each word is one text object: the word and a trailing space (without it,
// extraction runs neighbouring words together), at a font size equal to
// the box's height, stretched to the box's width, with its baseline a fifth
// of the height above the box's bottom, where a line's descenders end. It
// reads upright on the page as displayed, whatever the page's rotation.
//
// Words in Western European characters use the standard Helvetica, which
// costs nothing in the file. Other words need a font that maps their
// characters back to Unicode: DejaVu Sans is embedded once per document,
// the first time a word needs it.
class InvisibleText {
 public:
  // `document` receives the pages and must outlive this.
  explicit InvisibleText(FPDF_DOCUMENT document) : document_(document) {}

  // Adds the words, rectangles in fractions of the page as displayed. The
  // page's content must be generated afterwards (FPDFPage_GenerateContent).
  // A word outside the standard font's characters is left out when no
  // Unicode font can be loaded.
  Result<void> add(FPDF_PAGE page, std::span<const Word> words);

  // Whether the Unicode font went into the document.
  bool embedded_unicode_font() const { return unicode_ != nullptr; }

 private:
  Result<FPDF_FONT> font_for(std::string_view text);

  FPDF_DOCUMENT document_;
  FontHandle standard_;
  FontHandle unicode_;
  bool unicode_unavailable_ = false;
};

}  // namespace qm::pdf
