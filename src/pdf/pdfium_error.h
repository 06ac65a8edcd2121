#pragma once

#include <string>

namespace qm::pdf {

// The ways an engine operation can fail. Each reads differently in messages,
// and each names what was being done, so no failure reads as a bare
// "engine error".
enum class PdfiumErrorKind {
  Unknown,
  File,
  Format,
  Password,
  Security,
  Page,
  PageIndexOutOfRange,
  FlattenFailed,
  CallFailed,
  CoordinateConversion,
  UnknownRotation,
  InputOutput,
  RenderFailed,
  PageTooLarge,
  TextLayer,
  DocumentCreation,
  FontLoading,
  PageCreation,
  PageImport,
  AnnotationRemoval,
  PicturePlacement,
  TextPlacement,
  SaveFailed,
};

// The kind for a code of the engine's last-error query; codes outside 1..6
// count as unknown.
PdfiumErrorKind pdfium_error_from_code(unsigned long code);

// The short text naming a failure. `os_text` is only used for InputOutput.
std::string describe(PdfiumErrorKind kind, const std::string& os_text = {});

}  // namespace qm::pdf
