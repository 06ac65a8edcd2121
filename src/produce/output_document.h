#pragma once

#include <string>

#include "pdf/handles.h"
#include "util/result.h"

namespace qm::produce {

// A new PDF being assembled for one source, with the two standard fonts its
// stamps and labels are written in. The fonts are released before the document.
class OutputDocument {
 public:
  // The error describes what could not be made: the document or its fonts.
  static Result<OutputDocument> create();

  pdf::FPDF_DOCUMENT handle() const { return document_.get(); }
  pdf::FPDF_FONT regular() const { return regular_.get(); }  // Helvetica
  pdf::FPDF_FONT bold() const { return bold_.get(); }        // Helvetica-Bold
  int page_count() const;

 private:
  OutputDocument(pdf::DocumentHandle document, pdf::FontHandle regular, pdf::FontHandle bold)
      : document_(std::move(document)), regular_(std::move(regular)), bold_(std::move(bold)) {}

  pdf::DocumentHandle document_;
  pdf::FontHandle regular_;
  pdf::FontHandle bold_;
};

// The complete file as PDF 1.7.
Result<std::string> save_output_document(const OutputDocument& document);

}  // namespace qm::produce
