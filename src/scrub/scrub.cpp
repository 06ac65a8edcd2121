#include "scrub/scrub.h"

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <set>
#include <string>

#include "scrub/hidden_keys.h"
#include "scrub/object_walk.h"
#include "scrub/qpdf_boundary.h"

namespace qm::scrub {
namespace {

constexpr std::string_view kScrubAction = "remove hidden data from the produced PDF";
// The version the engine writes its documents in, which joined parts keep.
constexpr std::string_view kJoinedVersion = "1.7";

void remove_hidden_keys(QPDF& pdf) {
  for_each_object(pdf, [](QPDFObjectHandle& object, QPDFObjGen) {
    for (const std::string& key : hidden_keys(object)) object.removeKey(key);
  });
}

// The names a page's content uses, of marked-content properties among them.
class NamesUsed : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle object) override {
    if (object.isName()) names.insert(object.getName());
  }
  void handleEOF() override {}
  std::set<std::string> names;
};

// Marked-content properties (layer dictionaries among them) that a page's
// content no longer names: the objects that used them were taken out. Only
// pages with such properties are parsed, so the others cost nothing; the
// page gets resources of its own first, as others may share them.
void remove_unused_properties(QPDF& pdf) {
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    if (!resources.isDictionary()) continue;
    QPDFObjectHandle properties = resources.getKey("/Properties");
    if (!properties.isDictionary()) continue;
    NamesUsed used;
    page.parseContents(&used);
    QPDFObjectHandle own_properties = properties.shallowCopy();
    for (const std::string& key : properties.getKeys()) {
      if (!used.names.contains(key)) own_properties.removeKey(key);
    }
    QPDFObjectHandle own_resources = resources.shallowCopy();
    own_resources.replaceKey("/Properties", own_properties);
    page.getObjectHandle().replaceKey("/Resources", own_resources);
  }
}

// A fresh information dictionary replaces the old one rather than being
// edited, in case the old one is also something else (a hostile file may
// point /Info at its catalogue).
void keep_only_own_producer(QPDF& pdf) {
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  QPDFObjectHandle producer =
      info.isDictionary() ? info.getKey("/Producer") : QPDFObjectHandle::newNull();
  if (!is_own_producer(producer)) {
    trailer.removeKey("/Info");
    return;
  }
  trailer.replaceKey("/Info",
                     pdf.makeIndirectObject(QPDFObjectHandle::newDictionary(
                         {{"/Producer", QPDFObjectHandle::newString(std::string(kOwnProducer))}})));
}

// Writes every object still reachable from the trailer, and nothing else.
// The output goes straight into a string the size of the input, which it
// seldom outgrows: a produced file is mostly page pictures, and copying
// them again or growing a buffer in steps costs more than the rest.
std::string write_reachable_objects(QPDF& pdf, std::size_t expected_size,
                                    std::string_view minimum_version = {}) {
  std::string written;
  written.reserve(expected_size);
  Pl_String output("scrubbed PDF", nullptr, written);
  QPDFWriter writer(pdf);
  writer.setOutputPipeline(&output);
  if (!minimum_version.empty()) writer.setMinimumPDFVersion(std::string(minimum_version));
  // The old identifier could tie the copy to its source; the new one is a
  // digest of the written content, so equal input gives equal bytes.
  pdf.getTrailer().removeKey("/ID");
  writer.setDeterministicID(true);
  writer.setPreserveEncryption(false);
  // Stream data is copied as it is: nothing is decoded and encoded again,
  // which keeps the pages exactly as they were and costs nothing. Streams
  // without a filter are compressed, and small objects are packed into
  // compressed object streams, so the file does not grow.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setCompressStreams(true);
  writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
  return written;
}

// Anything the reader or writer had to warn about means the file was not
// sound, and a scrubbed copy of it might silently lack part of a page.
Result<std::string> refuse_if_warned(QPDF& pdf, std::string written) {
  if (!pdf.anyWarnings()) return written;
  return fail(pdf.getWarnings().front().getMessageDetail());
}

}  // namespace

Result<std::string> scrub_pdf(std::string_view bytes) {
  return at_boundary<std::string>(kScrubAction, [&]() -> Result<std::string> {
    QPDF pdf;
    read_strictly(pdf, bytes);
    remove_hidden_keys(pdf);
    remove_unused_properties(pdf);
    keep_only_own_producer(pdf);
    std::string written = write_reachable_objects(pdf, bytes.size());
    return refuse_if_warned(pdf, std::move(written));
  });
}

Result<std::string> join_and_scrub(std::span<const std::string> parts) {
  return at_boundary<std::string>(kScrubAction, [&]() -> Result<std::string> {
    // A copied page's data is read from its part while the result is
    // written, so every part's reader lives until then.
    std::vector<std::unique_ptr<QPDF>> readers;
    QPDF joined;
    joined.emptyPDF();
    QPDFPageDocumentHelper pages(joined);
    std::size_t size = 0;
    for (const std::string& part : parts) {
      QPDF& reader = *readers.emplace_back(std::make_unique<QPDF>());
      read_strictly(reader, part);
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(reader).getAllPages()) {
        pages.addPage(page, /*first=*/false);
      }
      size += part.size();
    }
    remove_hidden_keys(joined);
    remove_unused_properties(joined);
    keep_only_own_producer(joined);
    std::string written = write_reachable_objects(joined, size, kJoinedVersion);
    for (const auto& reader : readers) {
      if (reader->anyWarnings()) return fail(reader->getWarnings().front().getMessageDetail());
    }
    return refuse_if_warned(joined, std::move(written));
  });
}

}  // namespace qm::scrub
