/*
 * Holds the fixed table of events that may be sent and filters a caller's properties against it.
 * find_event picks the table entry, and allowed_properties then walks that entry's rules rather
 * than the caller's keys, so a name without a rule is never looked up.
 */
#include "telemetry/usage_events.h"

#include <array>

namespace qm::telemetry {
namespace {

constexpr PropertyRule kPages{"pages", PropertyKind::Count};
constexpr std::array<PropertyRule, 2> kFileLoaded{kPages, {"scanned", PropertyKind::Flag}};
constexpr std::array<PropertyRule, 2> kScanCompleted{PropertyRule{"hits", PropertyKind::Count},
                                                     kPages};
constexpr std::array<PropertyRule, 3> kProductionCompleted{
    PropertyRule{"files", PropertyKind::Count}, kPages, {"redactions", PropertyKind::Count}};

// The property spans refer to the constant arrays above, and find_event returns pointers into this
// table; both last for the whole run.
constexpr std::array<UsageEvent, 4> kEvents{{
    {"app_opened", {}},
    {"file_loaded", kFileLoaded},
    {"scan_completed", kScanCompleted},
    {"production_completed", kProductionCompleted},
}};

// Must stay in ascending order, because bucket_count returns the first bucket that is not smaller:
// 11 becomes 50, while 1001 passes them all and becomes 1000.
constexpr std::array<std::uint32_t, 5> kBuckets{1, 10, 50, 200, 1000};

}  // namespace

const UsageEvent* find_event(std::string_view name) {
  for (const UsageEvent& event : kEvents) {
    if (event.name == name) return &event;
  }
  return nullptr;
}

std::uint32_t bucket_count(double count) {
  for (std::uint32_t bucket : kBuckets) {
    if (count <= bucket) return bucket;
  }
  // Larger counts, and a value that compares with nothing, share the top bucket.
  return kBuckets.back();
}

Json allowed_properties(const UsageEvent& event, const Json& props) {
  Json allowed = Json::object();
  if (!props.is_object()) return allowed;
  for (const PropertyRule& rule : event.properties) {
    auto found = props.find(std::string(rule.name));
    if (found == props.end()) continue;
    if (rule.kind == PropertyKind::Count && found->is_number()) {
      allowed[std::string(rule.name)] = bucket_count(found->get<double>());
    } else if (rule.kind == PropertyKind::Flag && found->is_boolean()) {
      allowed[std::string(rule.name)] = found->get<bool>();
    }
  }
  return allowed;
}

}  // namespace qm::telemetry
