#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "util/json.h"

namespace qm::telemetry {

// How a property's value may travel: a count, rounded into a few buckets so
// that no event tells an exact number, or a yes/no flag.
enum class PropertyKind { Count, Flag };

struct PropertyRule {
  std::string_view name;
  PropertyKind kind;
};

// An event that may be sent and the only properties it may carry.
struct UsageEvent {
  std::string_view name;
  std::span<const PropertyRule> properties;
};

// The event called exactly `name`; nothing for any other name, which is
// then dropped.
const UsageEvent* find_event(std::string_view name);

// Rounds a count up to 1, 10, 50, 200 or 1000 (none or fewer than one
// counts as 1).
std::uint32_t bucket_count(double count);

// The caller's properties that `event` may carry, counts bucketed. Any other
// name, and a value of the wrong kind, is left out: a page fault must not
// be able to send a name, a path or an exact number.
Json allowed_properties(const UsageEvent& event, const Json& props);

}  // namespace qm::telemetry
