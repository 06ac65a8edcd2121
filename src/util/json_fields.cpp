/*
 * Turns the members of a parsed JSON record into typed values, keeping one error message for the
 * whole record. Getters of required members go through `member`, which looks the key up with
 * `find` and reports a missing one, while a value of the wrong kind goes to `wrong_type`. Both end
 * in `fail_with`, and once a message is set `find` answers nullptr, so later getters fall through
 * to their empty values. The record is held by reference and must outlive the reader.
 */
#include "util/json_fields.h"

namespace qm {

FieldReader::FieldReader(const Json& object, std::string_view what) : object_(object), what_(what) {
  if (!object.is_object()) {
    error_ = what_ + ": expected an object, found " + describe_json_value(object);
  }
}

// The names in `order` are kept as views, so their text must outlive the reader too.
FieldReader::FieldReader(const Json& record, std::string_view what,
                         std::vector<std::string_view> order)
    : object_(record), what_(what), order_(std::move(order)) {
  if (record.is_array()) {
    // An entry past the last name could never be looked up, so it is refused here, unlike an
    // unknown key in an object.
    if (record.size() > order_.size()) {
      error_ = what_ + ": expected at most " + std::to_string(order_.size()) + " members, found " +
               std::to_string(record.size());
    }
  } else if (!record.is_object()) {
    error_ = what_ + ": expected an object or an array, found " + describe_json_value(record);
  }
}

void FieldReader::fail_with(std::string message) {
  // `ok` tests for an empty error, so an empty message would record nothing.
  if (error_.empty()) error_ = std::move(message);
}

const Json* FieldReader::find(std::string_view key) const {
  if (!ok()) return nullptr;
  if (object_.is_array()) {
    // Both bounds count: with three names and an array of two, the third name stops the loop at 2
    // and reads as absent.
    for (std::size_t at = 0; at < order_.size() && at < object_.size(); ++at) {
      if (order_[at] == key) return &object_[at];
    }
    return nullptr;
  }
  auto found = object_.find(key);
  return found == object_.end() ? nullptr : &*found;
}

void FieldReader::wrong_type(std::string_view key, std::string_view expected, const Json& found) {
  fail_with(what_ + " `" + std::string(key) + "`: expected " + std::string(expected) + ", found " +
            describe_json_value(found));
}

const Json* FieldReader::member(std::string_view key) {
  const Json* value = find(key);
  // After an earlier error `find` gives nullptr for a present key too; `fail_with` then drops this
  // message.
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
  // Without the `ok` test an earlier error would look like an absent key and yield the fallback. A
  // null is present, so it is a wrong type.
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

// `json_integer` also refuses values out of range, so 70000 read as 16-bit gives "expected an
// unsigned 16-bit integer, found 70000".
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

std::uint16_t FieldReader::u16(std::string_view key) {
  return integer<std::uint16_t>(key, "an unsigned 16-bit integer");
}

std::uint32_t FieldReader::u32(std::string_view key) {
  return integer<std::uint32_t>(key, "an unsigned 32-bit integer");
}

std::uint64_t FieldReader::u64(std::string_view key) {
  return integer<std::uint64_t>(key, "an unsigned 64-bit integer");
}

float FieldReader::f32(std::string_view key) {
  const Json* value = member(key);
  if (value == nullptr) return 0;
  if (!value->is_number()) {
    wrong_type(key, "a number", *value);
    return 0;
  }
  return value->get<float>();
}

const Json* FieldReader::array(std::string_view key) {
  const Json* value = member(key);
  if (value == nullptr) return nullptr;
  if (!value->is_array()) {
    wrong_type(key, "an array", *value);
    return nullptr;
  }
  return value;
}

const Json& FieldReader::array_or_empty(std::string_view key) {
  // Static because it is returned by reference; it serves the error path as well, so a caller may
  // loop over the answer before checking `ok`.
  static const Json kEmpty = Json::array();
  if (ok() && find(key) == nullptr) return kEmpty;
  const Json* value = array(key);
  return value == nullptr ? kEmpty : *value;
}

}  // namespace qm
