/*
 * Reports the hidden keys and the leaked source strings of a PDF held in memory. The set of
 * drawing streams is built by a first walk, because the second walk needs it complete to decide
 * whose data to skip. That second walk checks the keys of each dictionary and searches strings and
 * the remaining streams. The document information comes last, under a stricter rule of its own.
 */
#include <algorithm>
#include <set>

#include "scrub/drawing_streams.h"
#include "scrub/hidden_keys.h"
#include "scrub/needle_search.h"
#include "scrub/object_walk.h"
#include "scrub/qpdf_boundary.h"
#include "scrub/scrub.h"

namespace qm::scrub {
namespace {

constexpr std::string_view kCheckAction = "check the PDF for hidden data";

// Empty strings must go: they would match everywhere, and NeedleSearch takes each length less one,
// which wraps round at zero. The set also drops duplicates, so one string is not reported twice
// for the same hit.
std::vector<std::string> usable_needles(std::span<const std::string> source_strings) {
  std::set<std::string> unique;
  for (const std::string& text : source_strings) {
    if (!text.empty()) unique.insert(text);
  }
  return {unique.begin(), unique.end()};
}

// Decoded where the filters allow, else as stored, so that neither a
// compressed XMP packet nor an undecodable stream slips past.
std::vector<bool> found_in_stream(QPDFObjectHandle stream, std::span<const std::string> needles) {
  NeedleSearch decoded(needles);
  bool complete = stream.pipeStreamData(&decoded, nullptr, 0, qpdf_dl_generalized,
                                        /*suppress_warnings=*/true);
  if (complete) return decoded.found();
  // A fresh search, so that the tail of the decoded data cannot join up with the first stored
  // bytes into a false match. Hits made before decoding failed still count.
  NeedleSearch stored(needles);
  stream.pipeStreamData(&stored, nullptr, 0, qpdf_dl_none, /*suppress_warnings=*/true);
  std::vector<bool> found = decoded.found();
  for (std::size_t i = 0; i < found.size(); ++i) found[i] = found[i] || stored.found()[i];
  return found;
}

// Both forms are searched because UTF-8 bytes without a marker are decoded as another encoding: a
// stored "é" would come out as two other characters and match only as raw bytes.
std::vector<bool> found_in_string(QPDFObjectHandle string, std::span<const std::string> needles) {
  std::string text = string.getUTF8Value();
  std::string stored = string.getStringValue();
  std::vector<bool> found(needles.size());
  for (std::size_t i = 0; i < needles.size(); ++i) {
    found[i] =
        text.find(needles[i]) != std::string::npos || stored.find(needles[i]) != std::string::npos;
  }
  return found;
}

HiddenData find_in(QPDF& pdf, std::span<const std::string> needles) {
  HiddenData hidden;
  std::set<QPDFObjGen> drawing = drawing_streams(pdf);
  auto report_strings = [&](const std::vector<bool>& found, QPDFObjGen owner) {
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i]) hidden.strings.push_back({describe(owner), needles[i]});
    }
  };
  for_each_object(pdf, [&](QPDFObjectHandle& object, QPDFObjGen owner) {
    for (const std::string& key : hidden_keys(object)) {
      hidden.keys.push_back({describe(owner), key});
    }
    // Without needles the keys are still checked, but no stream has to be decoded.
    if (needles.empty()) return;
    if (object.isString()) report_strings(found_in_string(object, needles), owner);
    // Only the data of a drawing stream is skipped; strings in its dictionary are visited on their
    // own and searched.
    if (object.isStream() && !drawing.contains(object.getObjGen())) {
      report_strings(found_in_stream(object, needles), owner);
    }
  });
  // Document information is hidden entry by entry; the walk has already
  // reported those of its keys that are hidden anywhere.
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  std::vector<std::string> hidden_anywhere = hidden_keys(info);
  for (const std::string& key : hidden_info_keys(info)) {
    // A /Metadata entry in the information dictionary falls under both rules and is listed once.
    if (std::ranges::find(hidden_anywhere, key) != hidden_anywhere.end()) continue;
    hidden.keys.push_back({describe(info.getObjGen()), key});
  }
  return hidden;
}

}  // namespace

Result<HiddenData> find_hidden_data(std::string_view bytes,
                                    std::span<const std::string> source_strings) {
  return at_boundary<HiddenData>(kCheckAction, [&]() -> Result<HiddenData> {
    QPDF pdf;
    read_strictly(pdf, bytes);
    return find_in(pdf, usable_needles(source_strings));
  });
}

}  // namespace qm::scrub
