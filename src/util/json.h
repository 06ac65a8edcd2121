#pragma once

#include <cstdint>
#include <functional>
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

// How deeply arrays and objects may nest. Copying, comparing and writing a
// value recurse once per level, so text that nests deeper than any record of
// the interface is refused while it is parsed, before it can exhaust the
// stack.
inline constexpr int kJsonNestingLimit = 64;

// Sees every key, value and end of an array or object as the parser reads
// it (nlohmann's parser-callback events; `depth` 0 is the top level), after
// parse_json's own checks. Answering false at the end of a value drops that
// value, so a reader can bound a long list without holding all of it.
using JsonParseFilter =
    std::function<bool(int depth, Json::parse_event_t event, const Json& parsed)>;

// Parses JSON text, refusing duplicate object members, trailing text and
// nesting deeper than kJsonNestingLimit ("nesting deeper than 64 levels").
Result<Json> parse_json(std::string_view text, const JsonParseFilter& filter = nullptr);

// Compact form: no spaces, members in insertion order. Bytes that are not
// UTF-8 are written as U+FFFD instead of failing the whole answer.
std::string to_compact(const Json& value);

// Two-space indentation, one member per line, with the same care for bytes
// that are not UTF-8.
std::string to_pretty(const Json& value);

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
