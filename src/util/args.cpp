/*
 * Reads typed values out of a command's JSON arguments and words the error when one is absent or
 * of the wrong type. Getters for required keys start from required(), which gives a pointer into
 * the caller's object, then check the type and copy the value out. optional_object does its own
 * lookup, because absence is no error there. Args holds the object by reference, so the object
 * must outlive it.
 */
#include "util/args.h"

namespace qm {
namespace {

// The end of a sentence: string() puts "the text" before it, string_list() the item's number.
constexpr std::string_view kHoldsNul = "holds a NUL character (U+0000)";

bool holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

}  // namespace

// Does not check that the result is an object; the getters of Args treat anything else as having
// no keys.
Result<Json> parse_arguments(std::string_view text) {
  if (text.empty()) return Json::object();
  auto parsed = parse_json(text);
  if (!parsed) return fail("The arguments are not valid JSON: " + parsed.error());
  return parsed;
}

std::string Args::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ +
         "`: " + std::string(reason);
}

Result<const Json*> Args::required(std::string_view key) const {
  if (object_.is_object()) {
    auto found = object_.find(key);
    // A key whose value is null counts as present, so the typed getters report a wrong type, not a
    // missing key, and value() returns the null.
    if (found != object_.end()) return &*found;
  }
  return fail("command " + command_ + " missing required key " + std::string(key));
}

Result<Json> Args::value(std::string_view key) const {
  auto found = required(key);
  if (!found) return fail(found.error());
  return **found;
}

Result<std::string> Args::string(std::string_view key) const {
  auto value = required(key);
  if (!value) return fail(value.error());
  if (!(*value)->is_string()) {
    return fail(invalid(key, "expected a string, found " + describe_json_value(**value)));
  }
  auto text = (*value)->get<std::string>();
  if (holds_nul(text)) return fail(invalid(key, "the text " + std::string(kHoldsNul)));
  return text;
}

Result<bool> Args::boolean(std::string_view key) const {
  auto value = required(key);
  if (!value) return fail(value.error());
  if (!(*value)->is_boolean()) {
    return fail(invalid(key, "expected a boolean, found " + describe_json_value(**value)));
  }
  return (*value)->get<bool>();
}

// Defined here and not in the header, so it can be instantiated only in this file; another integer
// width needs its own wrapper beside u16 and i32.
template <typename Int>
Result<Int> Args::integer(std::string_view key, std::string_view type_name) const {
  auto value = required(key);
  if (!value) return fail(value.error());
  auto number = json_integer<Int>(**value);
  if (!number) {
    return fail(invalid(
        key, "expected " + std::string(type_name) + ", found " + describe_json_value(**value)));
  }
  return *number;
}

Result<std::uint16_t> Args::u16(std::string_view key) const {
  return integer<std::uint16_t>(key, "an integer from 0 to 65535");
}

Result<std::int32_t> Args::i32(std::string_view key) const {
  return integer<std::int32_t>(key, "a 32-bit integer");
}

Result<std::vector<std::string>> Args::string_list(std::string_view key) const {
  auto value = required(key);
  if (!value) return fail(value.error());
  if (!(*value)->is_array()) {
    return fail(
        invalid(key, "expected an array of strings, found " + describe_json_value(**value)));
  }
  std::vector<std::string> list;
  for (const Json& item : **value) {
    if (!item.is_string()) {
      return fail(invalid(
          key, "expected an array of strings, found " + describe_json_value(item) + " in it"));
    }
    list.push_back(item.get<std::string>());
    // Runs after the push, so the list's size is the item's one-based position: a NUL in the
    // second string is reported as item 2.
    if (holds_nul(list.back())) {
      return fail(
          invalid(key, "item " + std::to_string(list.size()) + " " + std::string(kHoldsNul)));
    }
  }
  return list;
}

Result<std::optional<Json>> Args::optional_object(std::string_view key) const {
  if (!object_.is_object()) return std::optional<Json>{};
  auto found = object_.find(key);
  if (found == object_.end() || found->is_null()) return std::optional<Json>{};
  if (!found->is_object()) {
    return fail(invalid(key, "expected an object, found " + describe_json_value(*found)));
  }
  return std::optional<Json>{*found};
}

}  // namespace qm
