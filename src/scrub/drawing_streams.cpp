/*
 * Collects the object numbers of the streams that pages draw with, in one walk over the whole
 * file. A stream qualifies either by its own dictionary or by the entry or array that refers to
 * it. The second kind shows only at the referrer, which may be visited after the stream, so the
 * set can be relied on only once the walk has ended.
 */
#include "scrub/drawing_streams.h"

#include <array>
#include <string_view>

#include "scrub/object_walk.h"

namespace qm::scrub {
namespace {

// Dictionary entries whose stream values draw, wherever they occur.
constexpr std::array<const char*, 5> kDrawingEntries = {"/FontFile", "/FontFile2", "/FontFile3",
                                                        "/ToUnicode", "/CIDToGIDMap"};

bool draws_by_type(QPDFObjectHandle stream) {
  QPDFObjectHandle dictionary = stream.getDict();
  QPDFObjectHandle subtype = dictionary.getKey("/Subtype");
  return subtype.isNameAndEquals("/Form") || subtype.isNameAndEquals("/Image") ||
         dictionary.getKey("/Type").isNameAndEquals("/CMap") || dictionary.hasKey("/PatternType") ||
         dictionary.hasKey("/ShadingType") || dictionary.hasKey("/FunctionType");
}

// A missing entry reads as null, which is no stream, so callers pass whatever getKey returns
// without testing it first.
void add_stream(QPDFObjectHandle value, std::set<QPDFObjGen>& streams) {
  if (value.isStream()) streams.insert(value.getObjGen());
}

// Stream dictionaries arrive here as well, since the walk visits them as children of their
// streams. Page contents count only under /Type /Page, as one stream or as an array of them.
void add_streams_used_by_dictionary(QPDFObjectHandle dictionary, std::set<QPDFObjGen>& streams) {
  for (const char* key : kDrawingEntries) add_stream(dictionary.getKey(key), streams);
  if (dictionary.getKey("/Type").isNameAndEquals("/Page")) {
    QPDFObjectHandle contents = dictionary.getKey("/Contents");
    add_stream(contents, streams);
    if (contents.isArray()) {
      for (auto& part : contents.aitems()) add_stream(part, streams);
    }
  }
  QPDFObjectHandle procedures = dictionary.getKey("/CharProcs");
  if (procedures.isDictionary()) {
    for (auto& [name, procedure] : procedures.ditems()) add_stream(procedure, streams);
  }
}

// [/ICCBased stream]
void add_colour_profile(QPDFObjectHandle array, std::set<QPDFObjGen>& streams) {
  if (array.getArrayNItems() == 2 && array.getArrayItem(0).isNameAndEquals("/ICCBased")) {
    add_stream(array.getArrayItem(1), streams);
  }
}

}  // namespace

std::set<QPDFObjGen> drawing_streams(QPDF& pdf) {
  std::set<QPDFObjGen> streams;
  for_each_object(pdf, [&](QPDFObjectHandle& object, QPDFObjGen) {
    if (object.isStream() && draws_by_type(object)) streams.insert(object.getObjGen());
    if (object.isDictionary()) add_streams_used_by_dictionary(object, streams);
    if (object.isArray()) add_colour_profile(object, streams);
  });
  return streams;
}

}  // namespace qm::scrub
