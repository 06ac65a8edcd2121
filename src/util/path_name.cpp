/*
 * Finds the last name in a path by its text alone: "a/b/./" gives "b", since empty and "." parts
 * are passed over.
 */
#include "util/path_name.h"

namespace qm {

std::string final_component(std::string_view path) {
  std::string_view last;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    if (!part.empty() && part != ".") last = part;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (last == "..") return "";
  return std::string(last);
}

}  // namespace qm
