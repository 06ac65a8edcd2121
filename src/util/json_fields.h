#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace qm {

// Reads the members of one JSON object strictly: wrong types and missing
// required members are errors, unknown members are ignored. The first error
// is kept; after it every getter answers an empty value, so a record can be
// read top to bottom and checked once at the end.
class FieldReader {
 public:
  // `what` names the record in messages, e.g. "report".
  FieldReader(const Json& object, std::string_view what);
  // A record that may also come as an array holding its members in
  // `order`; trailing members may then be left out.
  FieldReader(const Json& record, std::string_view what, std::vector<std::string_view> order);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  std::string string(std::string_view key);
  // Absent: the fallback.
  std::string string_or(std::string_view key, std::string fallback);
  // Absent or null: nothing.
  std::optional<std::string> nullable_string(std::string_view key);
  bool boolean(std::string_view key);
  std::uint16_t u16(std::string_view key);
  std::uint32_t u32(std::string_view key);
  std::uint64_t u64(std::string_view key);
  // Any JSON number, converted to a 32-bit float.
  float f32(std::string_view key);
  // A required array; nullptr after an error.
  const Json* array(std::string_view key);
  // An optional array: absent gives an empty one.
  const Json& array_or_empty(std::string_view key);
  // A required member of any type; nullptr after an error.
  const Json* member(std::string_view key);

  // Records an error found by the caller (the first one wins).
  void fail_with(std::string message);

 private:
  template <typename Int>
  Int integer(std::string_view key, std::string_view type_name);
  const Json* find(std::string_view key) const;
  void wrong_type(std::string_view key, std::string_view expected, const Json& found);

  const Json& object_;
  std::string what_;
  std::vector<std::string_view> order_;  // member positions of the array form
  std::string error_;
};

}  // namespace qm
