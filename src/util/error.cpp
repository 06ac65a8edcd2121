/*
 * Turns an Error into the JSON that a failed call answers, leaving out the document, path and page
 * when they are unknown, and streams its message.
 */
#include "util/error.h"

#include <ostream>

#include "util/unicode.h"

namespace qm {

Json to_json(const Error& error) {
  Json out = json_object(5);
  out["kind"] = std::string(wire::name_of(error.kind));
  out["message"] = valid_utf8(error.message);
  if (error.doc) out["doc"] = *error.doc;
  if (!error.path.empty()) out["path"] = valid_utf8(error.path);
  if (error.page) out["page"] = *error.page;
  return out;
}

std::ostream& operator<<(std::ostream& out, const Error& error) {
  return out << error.message;
}

}  // namespace qm
