#pragma once

#include <span>
#include <string_view>

#include "ocr/ocr.h"
#include "ocr/page_reading.h"
#include "pdf/document.h"
#include "pdf/invisible_text.h"
#include "pdf/pdfium_api.h"
#include "pdf/words.h"
#include "produce/job.h"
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

// How production reads the source pages that have no text layer: the job's
// choice, and the source's fingerprint, which keys the reading cache, so a
// page read during review costs production a file read.
struct SourceReading {
  ocr::ScannedPages scanned = ocr::ScannedPages::Skip;
  ocr::OcrOptions options;  // without a fingerprint, pages are read anew
};

SourceReading source_reading(const Job& job, const JobDoc& doc);

// The source page's text as printed (`shown`, the page itself or its
// printed copy): its text layer, or its reading when it has no characters
// and scanned pages are read, with what its fields and annotations print.
Result<pdf::PageText> source_page_text(const pdf::Document& source, const pdf::Page& page,
                                       const pdf::Page& shown, int index,
                                       const SourceReading& reading);

// Lays the reading of source page `index` on its copy as invisible text,
// when the job reads scanned pages and makes them searchable and the copy
// has no characters of its own (a scan that carries its words already is
// left as it is). The copy's content is generated with the rest of the
// page (finish_page).
Result<void> add_scan_text(pdf::InvisibleText& writer, pdf::FPDF_PAGE copy,
                           const pdf::Document& source, int index, const Job& job,
                           const JobDoc& doc);

}  // namespace qm::produce
