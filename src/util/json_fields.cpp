#include "util/json_fields.h"

namespace qm {

FieldReader::FieldReader(const Json& object, std::string_view what) : object_(object), what_(what) {
  if (!object.is_object()) {
    error_ = what_ + ": expected an object, found " + describe_json_value(object);
  }
}

void FieldReader::fail_with(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

const Json* FieldReader::find(std::string_view key) const {
  if (!ok()) return nullptr;
  auto found = object_.find(key);
  return found == object_.end() ? nullptr : &*found;
}

void FieldReader::wrong_type(std::string_view key, std::string_view expected, const Json& found) {
  fail_with(what_ + " `" + std::string(key) + "`: expected " + std::string(expected) + ", found " +
            describe_json_value(found));
}

const Json* FieldReader::member(std::string_view key) {
  const Json* value = find(key);
  if (value == nullptr) fail_with(what_ + ": missing `" + std::string(key) + "`");
  return ok() ? value : nullptr;
}

std::string FieldReader::string(std::string_view key) {
  const Json* value = member(key);
  if (value == nullptr) return {};
  if (!value->is_string()) {
    wrong_type(key, "a string", *value);
    return {};
  }
  return value->get<std::string>();
}

std::string FieldReader::string_or(std::string_view key, std::string fallback) {
  if (ok() && find(key) == nullptr) return fallback;
  return string(key);
}

std::optional<std::string> FieldReader::nullable_string(std::string_view key) {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) {
    wrong_type(key, "a string or null", *value);
    return std::nullopt;
  }
  return value->get<std::string>();
}

bool FieldReader::boolean(std::string_view key) {
  const Json* value = member(key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) {
    wrong_type(key, "a boolean", *value);
    return false;
  }
  return value->get<bool>();
}

template <typename Int>
Int FieldReader::integer(std::string_view key, std::string_view type_name) {
  const Json* value = member(key);
  if (value == nullptr) return 0;
  auto number = json_integer<Int>(*value);
  if (!number) {
    wrong_type(key, type_name, *value);
    return 0;
  }
  return *number;
}

std::uint32_t FieldReader::u32(std::string_view key) {
  return integer<std::uint32_t>(key, "an unsigned 32-bit integer");
}

}  // namespace qm
