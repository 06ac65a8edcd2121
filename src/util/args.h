#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qm {

// The argument object of one call, from its JSON text; empty text means no
// arguments. The error reads "The arguments are not valid JSON: {reason}".
Result<Json> parse_arguments(std::string_view text);

// A command's argument object, read by key. Every getter answers the
// value or the complete message for the user, naming the command and key.
// No text may hold a NUL character: the file system would cut a path at it
// and the PDF engine a string, so what is used would differ from what was
// checked.
class Args {
 public:
  Args(std::string_view command, const Json& object) : command_(command), object_(object) {}

  Result<std::string> string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::uint16_t> u16(std::string_view key) const;
  Result<std::int32_t> i32(std::string_view key) const;
  Result<std::vector<std::string>> string_list(std::string_view key) const;
  // A required value of any type, for records the command reads itself.
  Result<Json> value(std::string_view key) const;
  // An optional object: absent or null give nothing.
  Result<std::optional<Json>> optional_object(std::string_view key) const;

  // The command the arguments are for.
  const std::string& command() const { return command_; }

  // The whole argument object, as the call gave it.
  const Json& object() const { return object_; }

  // "invalid args `{key}` for command `{command}`: {reason}"
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  Result<const Json*> required(std::string_view key) const;
  template <typename Int>
  Result<Int> integer(std::string_view key, std::string_view type_name) const;

  std::string command_;
  const Json& object_;
};

}  // namespace qm
