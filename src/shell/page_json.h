#pragma once

#include <string>

#include "util/json.h"

namespace qm::shell {

// Compact JSON for the page. Text that is not valid UTF-8 would make the
// writer throw at the window's edge, so it is written with U+FFFD instead.
inline std::string page_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace qm::shell
