/*
 * Puts engine failures into words in two steps: engine_error_from_code turns a numeric code into a
 * kind, and describe turns a kind into text. The kinds that no code maps to have to be named
 * directly by the caller. The fixed texts start in lower case and have no full stop, so they fit
 * inside a longer message.
 */
#include "pdf/engine_error.h"

namespace qm::pdf {

// Call this after a failure: no code stands for success, so 0 becomes Unknown just as 9 does,
// while 4 becomes Password.
EngineErrorKind engine_error_from_code(unsigned long code) {
  switch (code) {
    case 2:
      return EngineErrorKind::File;
    case 3:
      return EngineErrorKind::Format;
    case 4:
      return EngineErrorKind::Password;
    case 5:
      return EngineErrorKind::Security;
    case 6:
      return EngineErrorKind::Page;
    default:
      return EngineErrorKind::Unknown;
  }
}

std::string describe(EngineErrorKind kind, const std::string& os_text) {
  // Without a default case, compilers that check switches over enums can warn when a new kind has
  // no text.
  switch (kind) {
    case EngineErrorKind::Unknown:
      return "the PDF engine failed without giving a reason";
    case EngineErrorKind::File:
      return "the file could not be found or read";
    case EngineErrorKind::Format:
      return "not a PDF file, or the file is damaged";
    case EngineErrorKind::Password:
      return "a password is required or the password is wrong";
    case EngineErrorKind::Security:
      return "unsupported security scheme";
    case EngineErrorKind::Page:
      return "the page was not found or its content is damaged";
    case EngineErrorKind::PageIndexOutOfRange:
      return "page number is past the last page";
    case EngineErrorKind::FlattenFailed:
      return "the page could not be flattened";
    case EngineErrorKind::CallFailed:
      return "the PDF engine reported a failure";
    case EngineErrorKind::CoordinateConversion:
      return "page coordinates could not be converted";
    case EngineErrorKind::UnknownRotation:
      return "the page has an unknown rotation";
    // The one kind that uses os_text, passed on unchanged; an empty os_text gives an empty
    // description.
    case EngineErrorKind::InputOutput:
      return os_text;
    case EngineErrorKind::RenderFailed:
      return "the page could not be rendered";
    case EngineErrorKind::PageTooLarge:
      return "the page is too large to render";
    case EngineErrorKind::TextLayer:
      return "the page's text could not be read";
    case EngineErrorKind::DocumentCreation:
      return "a new PDF document could not be created";
    case EngineErrorKind::FontLoading:
      return "the standard fonts could not be loaded";
    case EngineErrorKind::PageCreation:
      return "a new page could not be added";
    case EngineErrorKind::PageImport:
      return "the pages could not be copied";
    case EngineErrorKind::AnnotationRemoval:
      return "the page's annotations could not be removed";
    case EngineErrorKind::PicturePlacement:
      return "the page picture could not be placed";
    case EngineErrorKind::TextPlacement:
      return "the text could not be placed on the page";
    case EngineErrorKind::SaveFailed:
      return "the document could not be saved";
  }
  // Reached if kind holds a value outside the cases above; without it the function would end
  // without returning a string.
  return "the PDF engine failed without giving a reason";
}

}  // namespace qm::pdf
