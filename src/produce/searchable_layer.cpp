#include "produce/searchable_layer.h"

#include "pdf/handles.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_error.h"

namespace qm::produce {
namespace {

using pdf::PdfiumApi;

// Takes off the objects from `first` on, the last first.
Result<void> remove_objects_from(pdf::FPDF_PAGE page, int first) {
  const pdf::Pdfium& engine = pdf::pdfium();
  for (int index = engine.call(&PdfiumApi::FPDFPage_CountObjects, page) - 1; index >= first;
       --index) {
    pdf::FPDF_PAGEOBJECT object = engine.call(&PdfiumApi::FPDFPage_GetObject, page, index);
    if (object == nullptr || !engine.call(&PdfiumApi::FPDFPage_RemoveObject, page, object)) {
      return fail(pdf::describe(pdf::PdfiumErrorKind::CallFailed));
    }
    pdf::PageObjectHandle removed(object);  // no longer the page's to release
  }
  return {};
}

}  // namespace

std::string_view text_layer_note(TextLayer layer) {
  switch (layer) {
    case TextLayer::StringElsewhere:
      return "No searchable text on this page: text under a redaction also appears elsewhere on it";
    case TextLayer::TextUnderBox:
      return "No searchable text on this page: its text would have reached under a redaction";
    case TextLayer::Off:
    case TextLayer::Kept:
    case TextLayer::Empty:
      break;
  }
  return {};
}

Result<TextLayer> add_searchable_text(pdf::InvisibleText& writer, pdf::FPDF_PAGE page,
                                      std::span<const pdf::Word> words,
                                      const RedactedPage& redacted) {
  if (words.empty()) return TextLayer::Empty;
  int before = pdf::pdfium().call(&PdfiumApi::FPDFPage_CountObjects, page);
  if (auto added = writer.add(page, words); !added) return fail(added.error());

  auto text = pdf::page_text(page, pdf::ArtifactMarks::Read);
  if (!text) return fail(text.error());
  TextFindings findings = find_redacted_text(*text, redacted);
  if (findings.clean()) return TextLayer::Kept;
  if (auto removed = remove_objects_from(page, before); !removed) return fail(removed.error());
  return findings.under_boxes > 0 ? TextLayer::TextUnderBox : TextLayer::StringElsewhere;
}

SourceReading source_reading(const Job& job, const JobDoc& doc) {
  SourceReading reading;
  reading.scanned = job.ocr ? ocr::ScannedPages::Read : ocr::ScannedPages::Skip;
  reading.options.language = job.ocr_language;
  // The production reads exactly the bytes with this fingerprint (see
  // reopen_source), so the readings filed under it are of these pages.
  reading.options.file_sha256 = doc.sha256.value_or("");
  return reading;
}

Result<pdf::PageText> source_page_text(const pdf::Document& source, const pdf::Page& page,
                                       const pdf::Page& shown, int index,
                                       const SourceReading& reading) {
  auto text = pdf::page_text(shown);
  if (!text) return text;
  if (reading.scanned == ocr::ScannedPages::Skip) return text;
  // Whether it is a scan depends on the page's own text, not on its fields.
  auto scan = &shown == &page ? Result<bool>(ocr::needs_ocr(*text)) : ocr::page_needs_ocr(page);
  if (!scan) return fail(scan.error());
  if (!*scan) return text;
  auto read = ocr::ocr_page_text(source, index, reading.options);
  if (!read) return read;
  return ocr::join_printed_text(std::move(*read), *text);
}

Result<void> add_scan_text(pdf::InvisibleText& writer, pdf::FPDF_PAGE copy,
                           const pdf::Document& source, int index, const Job& job,
                           const JobDoc& doc) {
  if (!job.ocr || !job.searchable_scans) return {};
  // The copy is flattened already: whether it is a scan is asked of the
  // source page, whose fields' printed values do not count.
  auto own = pdf::page_text(copy);
  if (!own) return fail(own.error());
  if (!ocr::needs_ocr(*own)) {
    auto source_page = source.load_page(index);
    if (!source_page) return fail(source_page.error());
    if (!pdf::has_appearances(source_page->handle())) return {};
    auto scan = ocr::page_needs_ocr(*source_page);
    if (!scan) return fail(scan.error());
    if (!*scan) return {};
  }
  auto read = ocr::ocr_page_text(source, index, source_reading(job, doc).options);
  if (!read) return fail(read.error());
  // What the copy prints of its fields is text already; only the rest of
  // the reading is laid on it.
  return writer.add(copy, pdf::split_words(ocr::without_printed_words(std::move(*read), *own)));
}

}  // namespace qm::produce
