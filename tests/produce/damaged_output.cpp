/*
 * Plants single faults in a finished PDF so that tests can watch the production's check catch
 * them. Changes to what a page draws go through PDFium in edit_page, changes to dictionaries and
 * streams go through qpdf in edited_with_qpdf, and change_a_byte touches the file on disk without
 * rewriting it. The first two build a complete new file in memory and replace the caller's bytes
 * only at the end, so a step that throws leaves them as they were.
 */
#include "produce/damaged_output.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <fstream>
#include <stdexcept>

#include "pdf/document.h"
#include "pdf/save.h"
#include "util/unicode.h"

namespace qm::testing {
namespace {

using pdf::PdfiumApi;

// A fault that could not be planted has to stop the test, or the check would be judged on an
// undamaged file.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("cannot damage the file: ") + what);
}

// Opens the bytes, lets `edit` change page `index`, and writes them back.
template <typename Edit>
void edit_page(std::string& bytes, int index, Edit&& edit) {
  auto document = pdf::Document::open_bytes(bytes);
  check(document.has_value(), "open");
  auto page = document->load_page(index);
  check(page.has_value(), "load the page");
  edit(*document, page->handle());
  // PDFium keeps changed page objects apart from the page's content stream. Without this call the
  // saved file would lack the added text or box.
  check(pdf::pdfium().call(&PdfiumApi::FPDFPage_GenerateContent, page->handle()), "generate");
  auto saved = pdf::save_document(document->handle(), 17);
  check(saved.has_value(), "save");
  bytes = std::move(*saved);
}

template <typename Edit>
std::string edited_with_qpdf(const std::string& bytes, Edit&& edit) {
  QPDF pdf;
  // qpdf reads from this buffer without copying it, so the bytes have to stay unchanged until the
  // writer is done. The callers assign the result to their string only after this function has
  // returned.
  pdf.processMemoryFile("damaged", bytes.data(), bytes.size());
  edit(pdf);
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace

void add_annotation(std::string& pdf, int index) {
  edit_page(pdf, index, [](const pdf::Document&, pdf::FPDF_PAGE page) {
    pdf::AnnotationHandle square(
        pdf::pdfium().call(&PdfiumApi::FPDFPage_CreateAnnot, page, pdf::kAnnotationSquare));
    check(square != nullptr, "add an annotation");
    // The order is left, top, right, bottom, measured from the bottom-left corner. This makes a
    // square of 50 points whose upper edge is 12 points below the top of a page 792 high.
    pdf::FS_RECTF rect{10, 780, 60, 730};
    check(pdf::pdfium().call(&PdfiumApi::FPDFAnnot_SetRect, square.get(), &rect), "place it");
  });
}

void add_text(std::string& pdf, int index, float x, float y, const std::string& text,
              Painted painted) {
  edit_page(pdf, index, [&](const pdf::Document& document, pdf::FPDF_PAGE page) {
    const pdf::Pdfium& engine = pdf::pdfium();
    pdf::FontHandle font(
        engine.call(&PdfiumApi::FPDFText_LoadStandardFont, document.handle(), "Helvetica"));
    pdf::PageObjectHandle object(
        engine.call(&PdfiumApi::FPDFPageObj_CreateTextObj, document.handle(), font.get(), 12.0f));
    check(
        object && engine.call(&PdfiumApi::FPDFText_SetText, object.get(), utf16_units(text).data()),
        "write text");
    // Invisible text is still part of the content and can be extracted, but it paints nothing, so
    // only a check that reads the text can notice it.
    if (painted == Painted::Invisible) {
      engine.call(&PdfiumApi::FPDFTextObj_SetTextRenderMode, object.get(),
                  pdf::kTextRenderModeInvisible);
    }
    // A new text object starts at the origin. The matrix only translates, which puts the start of
    // the baseline at (x, y).
    engine.call(&PdfiumApi::FPDFPageObj_Transform, object.get(), 1.0, 0.0, 0.0, 1.0,
                static_cast<double>(x), static_cast<double>(y));
    // Inserting hands the object to the page, so the handle must let go of it or it would be freed
    // twice.
    engine.call(&PdfiumApi::FPDFPage_InsertObject, page, object.release());
  });
}

void paint_box(std::string& pdf, int index, const PdfBox& box, float level) {
  edit_page(pdf, index, [&](const pdf::Document&, pdf::FPDF_PAGE page) {
    const pdf::Pdfium& engine = pdf::pdfium();
    // The engine wants a corner with a width and a height, so the box's opposite corners are
    // turned into differences.
    pdf::PageObjectHandle rect(engine.call(&PdfiumApi::FPDFPageObj_CreateNewRect, box.x0, box.y0,
                                           box.x1 - box.x0, box.y1 - box.y0));
    check(rect != nullptr, "draw a rectangle");
    // The fraction is cut off, not rounded: a level of 0.5 gives 127. The level has to stay
    // between 0 and 1 to give a valid colour component.
    auto grey = static_cast<unsigned>(level * 255);
    engine.call(&PdfiumApi::FPDFPageObj_SetFillColor, rect.get(), grey, grey, grey, 255u);
    engine.call(&PdfiumApi::FPDFPath_SetDrawMode, rect.get(), pdf::kFillModeNonZero, 0);
    engine.call(&PdfiumApi::FPDFPage_InsertObject, page, rect.release());
  });
}

void overlay_page(std::string& pdf, int index, const std::string& overlay) {
  // This document outlives the edit and the write below, so data of the copied streams can still
  // be read from it when the result is written.
  QPDF source;
  source.processMemoryFile("overlay", overlay.data(), overlay.size());
  QPDFObjectHandle from = source.getAllPages().at(0);
  pdf = edited_with_qpdf(pdf, [&](QPDF& document) {
    QPDFObjectHandle page = document.getAllPages().at(static_cast<std::size_t>(index));
    QPDFObjectHandle resources = page.getKey("/Resources");
    QPDFObjectHandle from_resources = from.getKey("/Resources");
    for (const char* kind : {"/Font", "/Properties"}) {
      QPDFObjectHandle entries = from_resources.getKey(kind);
      if (!entries.isDictionary()) continue;
      if (!resources.getKey(kind).isDictionary()) {
        resources.replaceKey(kind, QPDFObjectHandle::newDictionary());
      }
      for (const std::string& key : entries.getKeys()) {
        // An entry of the same name is replaced, so if both files had a font /F1 the page's own
        // text would be drawn with the overlay's font. Copying from another document also needs an
        // indirect object, which the overlay's entries therefore have to be.
        resources.getKey(kind).replaceKey(key, document.copyForeignObject(entries.getKey(key)));
      }
    }
    QPDFObjectHandle contents = page.getKey("/Contents");
    // A page's contents may be one stream or an array of streams. Both become one array in the old
    // order with the overlay's stream last, so it paints over the page.
    QPDFObjectHandle all = QPDFObjectHandle::newArray();
    if (contents.isArray()) {
      for (auto& part : contents.aitems()) all.appendItem(part);
    } else {
      all.appendItem(contents);
    }
    all.appendItem(document.copyForeignObject(from.getKey("/Contents")));
    page.replaceKey("/Contents", all);
    QPDFObjectHandle layers = source.getRoot().getKey("/OCProperties");
    if (layers.isDictionary()) {
      // qpdf refuses to copy a direct object between documents, so a configuration written inline
      // is first made an object of its own.
      if (!layers.isIndirect()) layers = source.makeIndirectObject(layers);
      // qpdf remembers what it has copied from a source. The layers named here and those reached
      // through the copied properties thus become the same objects, and the configuration governs
      // the overlay's marked content.
      document.getRoot().replaceKey("/OCProperties", document.copyForeignObject(layers));
    }
  });
}

void add_piece_info(std::string& pdf) {
  pdf = edited_with_qpdf(pdf, [&](QPDF& document) {
    for (QPDFObjectHandle page : document.getAllPages()) {
      page.replaceKey("/PieceInfo", QPDFObjectHandle::parse("<< /Editor << /Private 1 >> >>"));
    }
  });
}

void add_page_string(std::string& pdf, const std::string& text) {
  pdf = edited_with_qpdf(pdf, [&](QPDF& document) {
    QPDFObjectHandle first = document.getAllPages().front();
    first.replaceKey("/Note", QPDFObjectHandle::newUnicodeString(text));
  });
}

void change_a_byte(const std::filesystem::path& file) {
  // Opening for both reading and writing keeps the existing content, where writing alone would
  // empty the file.
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string head(32, '\0');
  stream.read(head.data(), static_cast<std::streamsize>(head.size()));
  // The second line is a comment of binary bytes that only tells transfer
  // programs the file is binary.
  auto comment = head.find("\n%");
  check(comment != std::string::npos, "find the header comment");
  // After "%PDF-1.7" the match is at index 8, so the byte changed is at 10, just past the percent
  // sign. The seek is also needed to switch the stream from reading to writing.
  stream.seekp(static_cast<std::streamoff>(comment + 2));
  // Flipping the lowest bit gives a different byte whatever it was, for example 0xE2 becomes 0xE3,
  // and the file's length and offsets stay the same.
  char changed = static_cast<char>(head[comment + 2] ^ 0x01);
  stream.write(&changed, 1);
  check(stream.good(), "write the byte");
}

std::string with_author(const std::string& pdf, const std::string& author) {
  return edited_with_qpdf(pdf, [&](QPDF& document) {
    auto info = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author));
    // The new dictionary takes the place of the old one, so a title or date the file had there is
    // no longer reachable.
    document.getTrailer().replaceKey("/Info", info);
  });
}

std::string with_author_and_date(const std::string& pdf, const std::string& author,
                                 const std::string& created) {
  return edited_with_qpdf(pdf, [&](QPDF& document) {
    auto info = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author));
    // The date is stored byte for byte, unlike the author, whose text is encoded for Unicode.
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(created));
    document.getTrailer().replaceKey("/Info", info);
  });
}

}  // namespace qm::testing
