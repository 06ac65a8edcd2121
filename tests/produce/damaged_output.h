#pragma once

#include <filesystem>
#include <string>

#include "fixtures/pdf_writer.h"

// Faults planted in a produced PDF, the way a defect in the production or
// a change made behind its back would leave them, so that the production's
// own check can be seen to catch each one. Each edits the bytes in place.
namespace qm::testing {

// A square annotation over the top-left corner of page `index`.
void add_annotation(std::string& pdf, int index);

enum class Painted { Visible, Invisible };

// A line of Helvetica text with its baseline at (x, y), points from the
// bottom-left corner of page `index`.
void add_text(std::string& pdf, int index, float x, float y, const std::string& text,
              Painted painted);

// A filled rectangle of the grey `level` (0 black, 1 white) over the box.
void paint_box(std::string& pdf, int index, const PdfBox& box, float level);

// Draws the one page of `overlay` (a PDF whose resources use none of the
// produced file's names) over page `index`: its content after the page's,
// its fonts and marked-content properties joined to the page's, and its
// optional-content configuration made the document's.
void overlay_page(std::string& pdf, int index, const std::string& overlay);

// A page-piece dictionary, the private data editors keep, on every page.
void add_piece_info(std::string& pdf);

// `text` as a string in the first page's dictionary, where no page shows it.
void add_page_string(std::string& pdf, const std::string& text);

// The same file with one byte of its header comment changed, so it reads
// as before but its fingerprint differs.
void change_a_byte(const std::filesystem::path& file);

// The bytes of `pdf` with its document information naming `author`.
std::string with_author(const std::string& pdf, const std::string& author);

// The bytes of `pdf` with its document information naming `author` and the
// creation date `created`, a PDF date such as "D:20240115093000Z".
std::string with_author_and_date(const std::string& pdf, const std::string& author,
                                 const std::string& created);

}  // namespace qm::testing
