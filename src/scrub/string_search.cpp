/*
 * Looks through a PDF's objects for the needles and lists the objects that hold one. An empty
 * needle list returns before the document is parsed. Otherwise the streams that draw pages are
 * gathered first, then a single walk tests string objects directly and pushes the other streams
 * through a NeedleSearch. Both tests end in the same report step, which keeps one finding per
 * owner.
 */
#include "scrub/string_search.h"

#include <algorithm>
#include <optional>
#include <set>

#include "scrub/drawing_streams.h"
#include "scrub/needle_search.h"
#include "scrub/object_walk.h"
#include "scrub/qpdf_boundary.h"

namespace qm::scrub {
namespace {

constexpr std::string_view kSearchAction = "search the PDF for redacted text";

std::optional<std::size_t> first_found(const std::vector<bool>& found) {
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i]) return i;
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<Finding>> find_strings_anywhere(std::string_view bytes,
                                                   std::span<const std::string> needles) {
  return at_boundary<std::vector<Finding>>(kSearchAction, [&]() -> Result<std::vector<Finding>> {
    std::vector<Finding> findings;
    if (needles.empty()) return findings;
    QPDF pdf;
    read_strictly(pdf, bytes);
    std::set<QPDFObjGen> drawing = drawing_streams(pdf);
    std::vector<QPDFObjGen> reported;
    auto report = [&](QPDFObjGen owner, std::size_t needle) {
      if (std::find(reported.begin(), reported.end(), owner) != reported.end()) return;
      reported.push_back(owner);
      findings.push_back({describe(owner), needles[needle]});
    };
    for_each_object(pdf, [&](QPDFObjectHandle& object, QPDFObjGen owner) {
      if (object.isString()) {
        std::string text = object.getUTF8Value();
        std::string stored = object.getStringValue();
        for (std::size_t i = 0; i < needles.size(); ++i) {
          // Both forms count: "Ann" kept as UTF-16 is FE FF 00 41 00 6E 00 6E and matches only
          // after conversion to UTF-8, while bytes that conversion alters match only as stored.
          if (text.find(needles[i]) != std::string::npos ||
              stored.find(needles[i]) != std::string::npos) {
            report(owner, i);
            break;
          }
        }
      }
      if (!object.isStream() || drawing.contains(object.getObjGen())) return;
      NeedleSearch decoded(needles);
      bool complete = object.pipeStreamData(&decoded, nullptr, 0, qpdf_dl_generalized,
                                            /*suppress_warnings=*/true);
      auto found = first_found(decoded.found());
      // A needle met before decoding broke off still counts. Only a miss on incomplete data is
      // tried again, on the bytes as stored.
      if (!found && !complete) {
        NeedleSearch stored(needles);
        object.pipeStreamData(&stored, nullptr, 0, qpdf_dl_none, /*suppress_warnings=*/true);
        found = first_found(stored.found());
      }
      if (found) report(owner, *found);
    });
    return findings;
  });
}

}  // namespace qm::scrub
