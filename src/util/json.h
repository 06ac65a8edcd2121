#pragma once

#include <cstdint>
#include <limits>
#include <optional>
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

// An empty object with room for `members` members, so filling it does not
// grow its storage step by step; answers can hold tens of thousands of these.
inline Json json_object(std::size_t members) {
  Json out = Json::object();
  out.get_ref<Json::object_t&>().reserve(members);
  return out;
}

// Parses JSON text, refusing duplicate object members and trailing text.
Result<Json> parse_json(std::string_view text);

// Compact form: no spaces, members in insertion order.
std::string to_compact(const Json& value);

// Short description of a value for error messages: `a string`, `1.5`, `-1`.
std::string describe_json_value(const Json& value);

// The value as an `Int` when it was written as an integer (no fraction, no
// exponent) and fits; nothing otherwise.
template <typename Int>
std::optional<Int> json_integer(const Json& value) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return std::nullopt;
    return static_cast<Int>(number);
  }
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
        (number > 0 && static_cast<std::uint64_t>(number) >
                           static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))) {
      return std::nullopt;
    }
    return static_cast<Int>(number);
  }
  return std::nullopt;
}

}  // namespace qm
