#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace qm {

// Members keep the order they were added in, and every float of the
// interface is 32-bit, which also makes the writer print the shortest form
// that reads back (612.0, 0.95).
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

// Parses JSON text, refusing duplicate object members and trailing text.
Result<Json> parse_json(std::string_view text);

// Compact form: no spaces, members in insertion order.
std::string to_compact(const Json& value);

// Short description of a value for error messages: `a string`, `1.5`, `-1`.
std::string describe_json_value(const Json& value);

}  // namespace qm
