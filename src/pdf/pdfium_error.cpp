/*
 * Translates between the engine's numeric error codes, the failure kinds and the short texts that
 * callers put into their failed results. Code that knows which step failed, such as rendering or
 * saving, picks a kind itself and goes straight to the text; a code from the engine has to become
 * a kind first. Neither function keeps state or calls the engine.
 */
#include "pdf/pdfium_error.h"

namespace qm::pdf {

PdfiumErrorKind pdfium_error_from_code(unsigned long code) {
  switch (code) {
    case 2:
      return PdfiumErrorKind::File;
    case 3:
      return PdfiumErrorKind::Format;
    case 4:
      return PdfiumErrorKind::Password;
    case 5:
      return PdfiumErrorKind::Security;
    case 6:
      return PdfiumErrorKind::Page;
    // Codes 0 and 1 land here as well as those above 6, so 0 comes out as Unknown rather than as
    // success: ask only once a call has failed.
    default:
      return PdfiumErrorKind::Unknown;
  }
}

// The switch has no default, which lets a compiler warn when a new kind has no text. Texts have no
// final full stop because callers embed them, as in "Could not create the sample document (...).".
std::string describe(PdfiumErrorKind kind, const std::string& os_text) {
  switch (kind) {
    case PdfiumErrorKind::Unknown:
      return "the PDF engine failed without giving a reason";
    case PdfiumErrorKind::File:
      return "the file could not be found or read";
    case PdfiumErrorKind::Format:
      return "not a PDF file, or the file is damaged";
    case PdfiumErrorKind::Password:
      return "a password is required or the password is wrong";
    case PdfiumErrorKind::Security:
      return "unsupported security scheme";
    case PdfiumErrorKind::Page:
      return "the page was not found or its content is damaged";
    case PdfiumErrorKind::PageIndexOutOfRange:
      return "page number is past the last page";
    case PdfiumErrorKind::FlattenFailed:
      return "the page could not be flattened";
    case PdfiumErrorKind::CallFailed:
      return "the PDF engine reported a failure";
    case PdfiumErrorKind::CoordinateConversion:
      return "page coordinates could not be converted";
    case PdfiumErrorKind::UnknownRotation:
      return "the page has an unknown rotation";
    // Passed on unchanged, so a caller that leaves out `os_text` gets an empty message.
    case PdfiumErrorKind::InputOutput:
      return os_text;
    case PdfiumErrorKind::RenderFailed:
      return "the page could not be rendered";
    case PdfiumErrorKind::PageTooLarge:
      return "the page is too large to render";
    case PdfiumErrorKind::TextLayer:
      return "the page's text could not be read";
    case PdfiumErrorKind::DocumentCreation:
      return "a new PDF document could not be created";
    case PdfiumErrorKind::FontLoading:
      return "the standard fonts could not be loaded";
    case PdfiumErrorKind::PageCreation:
      return "a new page could not be added";
    case PdfiumErrorKind::PageImport:
      return "the pages could not be copied";
    case PdfiumErrorKind::AnnotationRemoval:
      return "the page's annotations could not be removed";
    case PdfiumErrorKind::PicturePlacement:
      return "the page picture could not be placed";
    case PdfiumErrorKind::TextPlacement:
      return "the text could not be placed on the page";
    case PdfiumErrorKind::SaveFailed:
      return "the document could not be saved";
  }
  // Reached only by a value that matches no enumerator; without it the function would run off its
  // end, which is undefined behaviour.
  return "the PDF engine failed without giving a reason";
}

}  // namespace qm::pdf
