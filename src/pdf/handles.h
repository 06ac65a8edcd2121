#pragma once

#include <memory>

#include "pdf/pdfium.h"

// Owners for engine handles: each closes its handle through the process-wide
// engine, under the engine lock, when it goes out of scope.
namespace qm::pdf {

struct DocumentCloser {
  void operator()(EngineDocument* document) const {
    pdfium().call(&PdfiumApi::FPDF_CloseDocument, document);
  }
};
struct FormCloser {
  void operator()(EngineForm* form) const {
    pdfium().call(&PdfiumApi::FPDFDOC_ExitFormFillEnvironment, form);
  }
};
struct PageCloser {
  void operator()(EnginePage* page) const { pdfium().call(&PdfiumApi::FPDF_ClosePage, page); }
};
struct TextPageCloser {
  void operator()(EngineTextPage* text) const {
    pdfium().call(&PdfiumApi::FPDFText_ClosePage, text);
  }
};
struct BitmapCloser {
  void operator()(EngineBitmap* bitmap) const {
    pdfium().call(&PdfiumApi::FPDFBitmap_Destroy, bitmap);
  }
};

struct FontCloser {
  void operator()(EngineFont* font) const { pdfium().call(&PdfiumApi::FPDFFont_Close, font); }
};
struct AnnotationCloser {
  void operator()(EngineAnnotation* annotation) const {
    pdfium().call(&PdfiumApi::FPDFPage_CloseAnnot, annotation);
  }
};
// Only for objects not yet inserted into a page, which then owns them.
struct PageObjectDestroyer {
  void operator()(EnginePageObject* object) const {
    pdfium().call(&PdfiumApi::FPDFPageObj_Destroy, object);
  }
};

using DocumentHandle = std::unique_ptr<EngineDocument, DocumentCloser>;
using FormHandle = std::unique_ptr<EngineForm, FormCloser>;
using PageHandle = std::unique_ptr<EnginePage, PageCloser>;
using TextPageHandle = std::unique_ptr<EngineTextPage, TextPageCloser>;
using BitmapHandle = std::unique_ptr<EngineBitmap, BitmapCloser>;
using FontHandle = std::unique_ptr<EngineFont, FontCloser>;
using AnnotationHandle = std::unique_ptr<EngineAnnotation, AnnotationCloser>;
using PageObjectHandle = std::unique_ptr<EnginePageObject, PageObjectDestroyer>;

}  // namespace qm::pdf
