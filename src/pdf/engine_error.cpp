#include "pdf/engine_error.h"

namespace qm::pdf {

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
  switch (kind) {
    case EngineErrorKind::Unknown:
      return "unknown PDF engine error";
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
    case EngineErrorKind::InputOutput:
      return os_text;
  }
  return "unknown PDF engine error";
}

}  // namespace qm::pdf
