#pragma once

#include <span>
#include <string_view>

#include "pdf/engine_api.h"
#include "pdf/invisible_text.h"
#include "pdf/words.h"
#include "produce/redacted_text.h"
#include "util/result.h"

namespace qm::produce {

// What became of a flattened page's searchable text.
enum class TextLayer {
  Off,              // the job asked for none
  Kept,             // the words outside the boxes are on the page
  Empty,            // the source page has no words outside the boxes
  StringElsewhere,  // text under a box also stood elsewhere: the page has none
  TextUnderBox,     // some of it would have reached under a box: the page has none
};

// What the redaction log says of each redaction on such a page; empty when
// there is nothing the reader must know.
std::string_view text_layer_note(TextLayer layer);

// Lays the words (clear of the boxes, see words_clear_of_boxes) on the
// flattened page as invisible text, then reads the page's text back as any
// reader would: when a character of it meets a box, or a redacted string
// occurs in it (a source whose text layer does not match its picture, a
// name also printed elsewhere), every word goes again and the page keeps
// no searchable text. The text is read from the page's objects, so its
// content need only be generated once the page is complete (finish_page).
Result<TextLayer> add_searchable_text(pdf::InvisibleText& writer, pdf::FPDF_PAGE page,
                                      std::span<const pdf::Word> words,
                                      const RedactedPage& redacted);

}  // namespace qm::produce
