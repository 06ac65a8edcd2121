#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

// Hidden data: what a PDF inspector finds in a file but its pages do not
// show. Produced copies carry it in the objects that copied pages bring
// along (form XObjects, images, fonts), so every produced PDF is rewritten
// without it before it is digested and written.
namespace qm::scrub {

// Rewrites a complete PDF without document information other than the
// engine's own producer, without XMP metadata, page-piece data, the file
// names and information dictionaries of imported figures, thumbnails,
// automatic and opening actions, JavaScript and embedded files, and without
// any object that nothing refers to any more. Stream data is kept byte for
// byte, so what the pages show cannot change. The same input always gives
// the same bytes.
//
// The input must be sound: a file that can only be read by repairing it
// fails rather than being written out with whatever the repair left, so
// the error is final and meant for the user.
Result<std::string> scrub_pdf(std::string_view pdf);

// One document of all the pages of the complete PDFs `parts`, in order,
// written as scrub_pdf writes it, as PDF 1.7 or later. The parts must be
// sound, as above.
Result<std::string> join_and_scrub(std::span<const std::string> parts);

// One piece of hidden data and the object that carries it.
struct Finding {
  std::string object;  // "12 0 R", or "trailer"
  std::string what;    // the key ("/PTEX.FileName"), or the source string that was found
};

struct HiddenData {
  std::vector<Finding> keys;     // keys that scrub_pdf removes
  std::vector<Finding> strings;  // source strings found outside the pages' drawing
  bool empty() const { return keys.empty() && strings.empty(); }
};

// Walks every object of a PDF and reports each key that scrub_pdf would
// have removed, and each of `source_strings` (UTF-8; empty ones are
// ignored) that occurs in a string object or in the data of a stream.
// Streams that draw the pages, and the fonts, images and other resources
// they draw with, are not searched: the text a page shows is not hidden (a
// title printed on the first page is no leak), and binary data would match
// short strings by chance.
Result<HiddenData> find_hidden_data(std::string_view pdf,
                                    std::span<const std::string> source_strings);

// The author, creator and title in the document information of the PDF at
// `path`, as UTF-8, leaving out the missing and blank ones: the strings
// find_hidden_data looks for in that document's produced copy.
Result<std::vector<std::string>> info_strings(const std::string& path);

// What a privilege log says of a document by default: its author and its
// creation date ("2024-03-07"), from its document information; empty when
// missing or not a date.
struct DocumentDetails {
  std::string author;
  std::string date;
};
Result<DocumentDetails> document_details(const std::string& path);

// The date of a PDF date string ("D:20240307090500+01'00'") as
// "2024-03-07"; "" when it does not begin with a valid year, month and day.
std::string pdf_date_text(std::string_view pdf_date);

}  // namespace qm::scrub
