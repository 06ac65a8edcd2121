#include "util/json.h"

#include <set>
#include <vector>

namespace qm {
namespace {

struct DuplicateMember {
  std::string key;
};

struct TooDeep {};

}  // namespace

Result<Json> parse_json(std::string_view text, const JsonParseFilter& filter) {
  // The parser callback sees every key before its value; one set of keys per
  // open object finds duplicates that the DOM would otherwise overwrite.
  // The parser itself keeps its open values on a heap stack, so it reaches
  // the depth check safely however deep the text nests.
  std::vector<std::set<std::string>> open_objects;
  auto check = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        if (depth >= kJsonNestingLimit) throw TooDeep{};
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::array_start:
        if (depth >= kJsonNestingLimit) throw TooDeep{};
        break;
      case Json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case Json::parse_event_t::key: {
        auto key = parsed.get<std::string>();
        if (!open_objects.back().insert(key).second) throw DuplicateMember{key};
        break;
      }
      default:
        break;
    }
    bool starts =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    return starts || !filter || filter(depth, event, parsed);
  };
  try {
    return Json::parse(text, check, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const DuplicateMember& duplicate) {
    return fail("duplicate member \"" + duplicate.key + "\"");
  } catch (const TooDeep&) {
    return fail("nesting deeper than " + std::to_string(kJsonNestingLimit) + " levels");
  } catch (const Json::exception& error) {
    return fail(error.what());
  }
}

std::string to_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string to_pretty(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return value.dump();
    default:
      return "an unsupported value";
  }
}

}  // namespace qm
