#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <string>
#include <vector>

// PDFs made with libqpdf that carry every kind of hidden data the scrub
// removes, in the places real files carry them.
namespace qm::testing {

enum class ObjectLayout { CrossReferenceTable, ObjectStreams };

// Strings planted only in hidden places (none of them is drawn on a page).
inline constexpr const char* kFigureAuthor = "David Mandelin";           // figure info, XMP, /Info
inline constexpr const char* kFigureFile = "./figures/states.pdf";       // /PTEX.FileName
inline constexpr const char* kAttachmentName = "salaries-2023.xlsx";     // file entry (/Filespec)
inline constexpr const char* kAttachmentText = "attached salary table";  // embedded file
inline constexpr const char* kScript = "app.alert";                      // every script
inline constexpr const char* kOrphanText = "orphaned draft paragraph";   // unreachable object

// Drawn on page one and also the document's title.
inline constexpr const char* kPrintedTitle = "Quarterly figures";

// Two US-letter pages in Helvetica. Page one shows a line of text, a form
// XObject (a blue band with a caption) imported the way pdfTeX imports a
// figure, with /PTEX.FileName, /PTEX.PageNumber, /PTEX.InfoDict, XMP
// /Metadata and /PieceInfo, and a small image with its own XMP; the page
// has XMP, /PieceInfo, /LastModified and an /AA script. Page two shows a
// line of text, a file-attachment annotation with an appearance and an
// embedded file, and a link that runs a script; it has a /Thumb. The
// catalogue has XMP, an /OpenAction script, /AA, JavaScript and embedded
// file name trees; the document information names a foreign producer.
// An incremental update at the end leaves one object unreachable.
std::string pdf_with_hidden_data(ObjectLayout layout);

// Strings that find_hidden_data must find in pdf_with_hidden_data.
std::vector<std::string> planted_strings();

// Parses the text of an object of `pdf`; references ("12 0 R") are
// allowed, even alone.
QPDFObjectHandle object_in(QPDF& pdf, const std::string& text);

// A PDF with one blank US-letter page, after `edit` has changed it.
std::string small_pdf(const std::function<void(QPDF&)>& edit);

}  // namespace qm::testing
