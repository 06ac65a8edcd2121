#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "state/store.h"
#include "telemetry/usage_events.h"
#include "util/json.h"

namespace qm::telemetry {

// Where usage counts go. The identifier and secret are build-time settings
// that the environment may override; with no identifier nothing is sent.
struct TelemetryConfig {
  std::string measurement_id;
  std::string api_secret;
  std::string endpoint;  // the collection URL, without query

  static TelemetryConfig from_build_and_environment();
  bool configured() const { return !measurement_id.empty(); }
};

// The message body: keys of every object in alphabetical order, with the
// caller's properties that the event may carry (see allowed_properties) and
// the backend's own.
std::string event_body(const std::string& install_id, const UsageEvent& event, const Json& props,
                       std::int64_t session_id);

class UsageTelemetry {
 public:
  explicit UsageTelemetry(TelemetryConfig config);

  // Sends one event when the user allows it, on a thread of its own with a
  // five-second limit. Returns at once and never reports anything: nothing
  // is queued, retried or stored.
  void send_event(const state::Store& store, std::string_view event, const Json& props) const;

  // The full request address, query included.
  std::string collect_url() const;

 private:
  std::int64_t session_id() const;

  TelemetryConfig config_;
  mutable std::once_flag session_once_;
  mutable std::int64_t session_id_ = 0;
};

}  // namespace qm::telemetry
