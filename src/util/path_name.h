#pragma once

#include <string>
#include <string_view>

namespace qm {

// The final component of a path, or "" when the path has none: a root, an
// empty path, or a path whose last component is "..". Trailing separators
// and "." components do not count as components.
std::string final_component(std::string_view path);

}  // namespace qm
