/*
 * Builds test PDFs in memory with libqpdf and returns their bytes. The large fixture is assembled
 * as text: Builder makes an object and returns its reference, such as "12 0 R", which the text of
 * the next dictionary embeds, so an object must exist before anything that names it. Two pages
 * come first, then the catalogue and trailer entries; the document is written, and an update
 * appended to the bytes leaves one object unreachable. The small fixture takes a shorter path: one
 * blank page, the caller's edit, then the same writer.
 */
#include "scrub/hidden_data_fixture.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>

namespace qm::testing {
namespace {

std::string deflated(const std::string& data) {
  Pl_Buffer out("deflated");
  Pl_Flate flate("deflate", &out, Pl_Flate::a_deflate);
  flate.writeString(data);
  // Flushes what zlib still holds and completes the buffer, which hands out its data only after
  // this.
  flate.finish();
  auto buffer = out.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// `creator` goes into the XML unescaped, so it must not contain characters such as & or <.
std::string xmp_packet(const std::string& creator) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:creator>" +
         creator + "</dc:creator></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// Owns the document that all the references belong to. The methods returning strings give text to
// paste into other dictionaries, so references from one Builder mean nothing in another.
class Builder {
 public:
  Builder() { pdf_.emptyPDF(); }

  QPDF& pdf() { return pdf_; }

  QPDFObjectHandle parse(const std::string& text) { return QPDFObjectHandle::parse(&pdf_, text); }
  // Use this instead of parse() when the text may be a lone reference, such as the result of xmp()
  // or object().
  QPDFObjectHandle value(const std::string& text) { return object_in(pdf_, text); }
  std::string object(const std::string& text) {
    // unparse() of an indirect object gives its reference, not its content.
    return pdf_.makeIndirectObject(parse(text)).unparse();
  }
  std::string stream(const std::string& data, const std::string& dictionary) {
    // A new stream is already indirect, so unparse() below gives a reference here too.
    QPDFObjectHandle made = pdf_.newStream(data);
    for (auto& [key, value] : parse(dictionary).ditems()) made.getDict().replaceKey(key, value);
    return made.unparse();
  }
  // XMP is stored compressed, as most writers store it, so that finding
  // what it says takes decoding.
  std::string xmp(const std::string& creator) {
    QPDFObjectHandle made = pdf_.newStream();
    // The data is compressed beforehand and the filter only declares it; passing the plain packet
    // would make a stream that cannot be decoded.
    made.replaceStreamData(deflated(xmp_packet(creator)), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
    made.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    made.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    return made.unparse();
  }
  static std::string script(const std::string& what) {
    // The text sits in a PDF literal string, where balanced parentheses need no escape:
    // (app.alert('init')) is read whole. `what` must keep them balanced and must not contain a
    // quote or backslash.
    return std::string("<< /S /JavaScript /JS (") + kScript + "('" + what + "')) >>";
  }
  std::string piece_info() {
    // Each call makes a new stream, so every owner of a /PieceInfo has private data of its own.
    return "<< /Illustrator << /LastModified (D:20190301120000) /Private << /AIMetaData " +
           stream(std::string("%AI creator ") + kFigureAuthor, "<< >>") + " >> >> >>";
  }
  void add_page(const std::string& dictionary) {
    // The false argument appends the page at the end, so pages come in the order of the calls.
    pdf_.addPage(pdf_.makeIndirectObject(parse(dictionary)), false);
  }

 private:
  QPDF pdf_;
};

void add_page_with_figure(Builder& b, const std::string& font) {
  std::string figure_info = b.object(std::string("<< /Author (") + kFigureAuthor +
                                     ") /Creator (Microsoft Excel) /Title (State machine figure) "
                                     "/CreationDate (D:20190301120000) >>");
  std::string figure = b.stream(
      "0.2 0.4 0.8 rg 0 0 240 60 re f BT /F1 14 Tf 0 0 0 rg 12 24 Td (Figure one) Tj ET",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 240 60] /Resources << /Font << /F1 " + font +
          " >> >> /PTEX.FileName (" + kFigureFile + ") /PTEX.PageNumber 1 /PTEX.InfoDict " +
          figure_info + " /Metadata " + b.xmp(kFigureAuthor) + " /PieceInfo " + b.piece_info() +
          " /LastModified (D:20190301120000) >>");
  // The length is given because the data contains zero bytes, at which a plain C string would end.
  // It is 2 by 2 pixels of 3 bytes, 12 in all: red, green, blue and grey.
  std::string image =
      b.stream(std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80", 12),
               "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
               "/BitsPerComponent 8 /Metadata " +
                   b.xmp(kFigureAuthor) + " >>");
  // The figure's 240 by 60 box is moved to (72, 500) and so covers heights 500 to 560; the image's
  // unit square is scaled to 100 by 100 at (400, 450). Each q and Q pair keeps one placement from
  // shifting the next.
  std::string content = b.stream(std::string("BT /F1 20 Tf 72 700 Td (") + kPrintedTitle +
                                     ") Tj ET q 1 0 0 1 72 500 cm /Fig Do Q "
                                     "q 100 0 0 100 400 450 cm /Im Do Q",
                                 "<< >>");
  b.add_page("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + font +
             " >> /XObject << /Fig " + figure + " /Im " + image + " >> >> /Contents " + content +
             " /Metadata " + b.xmp(kFigureAuthor) + " /PieceInfo " + b.piece_info() +
             " /LastModified (D:20190301120000) /AA << /O " + Builder::script("page open") +
             " >> >>");
}

// Returns the attachment's file entry (/Filespec), which the catalogue lists too.
std::string add_page_with_attachment(Builder& b, const std::string& font) {
  std::string embedded = b.stream(kAttachmentText, "<< /Type /EmbeddedFile >>");
  // An indirect object, so that the annotation's /FS and the catalogue's name tree refer to the
  // same file entry.
  std::string file =
      b.object(std::string("<< /Type /Filespec /F (") + kAttachmentName + ") /UF (" +
               kAttachmentName + ") /EF << /F " + embedded + " >> /Desc (Salaries) >>");
  std::string appearance =
      b.stream("1 0 0 rg 0 0 20 20 re f", "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] >>");
  std::string attachment = b.object(
      "<< /Type /Annot /Subtype /FileAttachment /Rect [72 600 92 620] /F 4 /Name /Paperclip "
      "/FS " +
      file + " /AP << /N " + appearance + " >> >>");
  std::string script_link =
      b.object("<< /Type /Annot /Subtype /Link /Rect [72 560 200 580] /Border [0 0 0] /A " +
               Builder::script("link") + " >>");
  // The first action is a harmless web link and the script hangs from its /Next, so it is found
  // only by following the chain.
  std::string chained_link = b.object(
      "<< /Type /Annot /Subtype /Link /Rect [72 520 200 540] /Border [0 0 0] /A << /S /URI "
      "/URI (https://example.com/) /Next " +
      Builder::script("after the link") + " >> >>");
  // 2 by 2 pixels of 3 bytes make the 12 bytes given here.
  std::string thumbnail = b.stream(std::string(12, '\x40'),
                                   "<< /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                   "/BitsPerComponent 8 >>");
  std::string content = b.stream("BT /F1 20 Tf 72 700 Td (Page two text) Tj ET", "<< >>");
  b.add_page("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + font +
             " >> >> /Contents " + content + " /Thumb " + thumbnail + " /Annots [" + attachment +
             " " + script_link + " " + chained_link + "] >>");
  return file;
}

void add_document_level_data(Builder& b, const std::string& attached_file) {
  QPDFObjectHandle root = b.pdf().getRoot();
  // xmp() returns a lone reference, which is why this goes through value().
  root.replaceKey("/Metadata", b.value(b.xmp(kFigureAuthor)));
  root.replaceKey("/OpenAction", b.value(Builder::script("document open")));
  root.replaceKey("/AA", b.value("<< /WC " + Builder::script("closing") + " >>"));
  root.replaceKey("/Names", b.value("<< /JavaScript << /Names [(init) " + Builder::script("init") +
                                    "] >> /EmbeddedFiles << /Names [(" + kAttachmentName + ") " +
                                    attached_file + "] >> >>"));
  root.replaceKey("/PieceInfo", b.value(b.piece_info()));
  // The entry keeps the object reachable for now, because QPDFWriter leaves out objects that
  // nothing refers to. with_orphan_left_behind drops the entry after writing.
  root.replaceKey("/Orphan", b.value(b.object(std::string("<< /Note (") + kOrphanText + ") >>")));
  b.pdf().getTrailer().replaceKey(
      "/Info", b.value(b.object(std::string("<< /Author (") + kFigureAuthor +
                                ") /Creator (Microsoft Excel) /Title (" + kPrintedTitle +
                                ") /Producer (Microsoft: Print To PDF) "
                                "/CreationDate (D:20240102030405) >>")));
}

std::string written(QPDF& pdf, ObjectLayout layout) {
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  // A fixed file identifier, so the same document gives the same bytes on every run.
  writer.setStaticID(true);
  // Filtered streams are copied undecoded. The XMP stays compressed, and streams whose filter does
  // not fit their data reach the file as the tests made them.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setObjectStreamMode(layout == ObjectLayout::ObjectStreams ? qpdf_o_generate
                                                                   : qpdf_o_disable);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Appends an incremental update that rewrites the catalogue without its
// /Orphan entry, the way an editor saves a deletion: the object it named
// stays in the file (in an object stream, with that layout) but nothing
// reaches it any more.
std::string with_orphan_left_behind(const std::string& original) {
  QPDF pdf;
  // QPDF reads from this memory without copying it, so `original` must stay alive and unchanged as
  // long as `pdf` is used.
  pdf.processMemoryFile("fixture", original.data(), original.size());
  QPDFObjectHandle root = pdf.getRoot();
  // The copy is a direct object, so its unparse() gives the whole dictionary. unparse() of `root`
  // gives only the reference, which is what /Root needs below.
  QPDFObjectHandle catalogue = root.shallowCopy();
  catalogue.removeKey("/Orphan");
  QPDFObjectHandle trailer = pdf.getTrailer();
  // Skips the nine letters of the last "startxref" and the line break; stoul then stops at the
  // first character that is not a digit.
  std::size_t previous = std::stoul(original.substr(original.rfind("startxref") + 10));

  std::string bytes = original + "\n";
  // Taken after the added line break, so it points at the first digit of the object's header, as
  // the cross-reference entry requires.
  std::size_t offset = bytes.size();
  // Reusing the catalogue's object number makes this version replace the earlier one for a reader
  // that starts at the end of the file.
  bytes += std::to_string(root.getObjectID()) + " 0 obj\n" + catalogue.unparse() + "\nendobj\n";
  std::size_t table = bytes.size();
  char entry[32];
  // A cross-reference entry must be exactly 20 bytes, hence the zero padding and the space before
  // the line break. Offset 5321 becomes "0000005321 00000 n " and a line feed.
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
  // The table lists only the catalogue; /Prev leads to the original one for every other object.
  // /Size stays as it was because no new object number is used.
  bytes += "xref\n" + std::to_string(root.getObjectID()) + " 1\n" + entry + "trailer\n<< /Size " +
           trailer.getKey("/Size").unparse() + " /Root " + root.unparse() + " /Info " +
           trailer.getKey("/Info").unparse() + " /Prev " + std::to_string(previous) +
           " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
  return bytes;
}

}  // namespace

QPDFObjectHandle object_in(QPDF& pdf, const std::string& text) {
  // A lone reference would otherwise be read as a number followed by
  // trailing data.
  return QPDFObjectHandle::parse(&pdf, "[" + text + "]").getArrayItem(0);
}

std::string small_pdf(const std::function<void(QPDF&)>& edit) {
  QPDF pdf;
  pdf.emptyPDF();
  pdf.addPage(
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>")),
      false);
  // `edit` must attach what it makes to the catalogue, a page or the trailer, since unreachable
  // objects are not written.
  edit(pdf);
  return written(pdf, ObjectLayout::CrossReferenceTable);
}

std::string pdf_with_hidden_data(ObjectLayout layout) {
  Builder b;
  // Made first because both pages embed its reference.
  std::string font =
      b.object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  add_page_with_figure(b, font);
  std::string attached_file = add_page_with_attachment(b, font);
  add_document_level_data(b, attached_file);
  // The update has to come after writing: saving the document again would drop the unreachable
  // object.
  return with_orphan_left_behind(written(b.pdf(), layout));
}

std::vector<std::string> planted_strings() {
  // kPrintedTitle is left out although /Info holds it, because it is also drawn on page one.
  return {kFigureAuthor, kFigureFile, kAttachmentName, kAttachmentText, kScript, kOrphanText};
}

}  // namespace qm::testing
