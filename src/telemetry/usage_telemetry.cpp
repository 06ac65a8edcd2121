/*
 * Turns a permitted usage event into a JSON body and posts it with libcurl from a detached thread.
 * send_event checks the event name, the configuration and the user's consent before it builds
 * anything. event_body and collect_url then produce strings that the thread owns, so the sender
 * uses neither the UsageTelemetry object nor the store, and may outlive both. The response and the
 * transfer's result are ignored.
 */
#include "telemetry/usage_telemetry.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace qm::telemetry {
namespace {

// Objects keep their keys sorted, which is the order the service expects.
using SortedJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                        std::uint64_t, float>;

// A variable that is set but empty still overrides the built-in value, so an empty
// QUILLMARCH_GA_MEASUREMENT_ID turns sending off.
std::string setting(const char* variable, const char* built_in) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : built_in;
}

// curl allocates the escaped text, so it is copied and then released with curl_free. A failed
// escape gives an empty string.
std::string escape(CURL* curl, const std::string& text) {
  char* escaped = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
  std::string out = escaped != nullptr ? escaped : "";
  curl_free(escaped);
  return out;
}

// libcurl would otherwise print the response to standard output. Returning the full size matters,
// because a smaller number makes it abort the transfer with a write error.
size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

void post(const std::string& url, const std::string& body) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // curl keeps only the pointer, not a copy, so `body` has to stay alive until curl_easy_perform
  // returns. The same holds for the header list, which is freed after it.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
  // Keeps curl from using signals for its timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
  // The endpoint can come from the environment, so other schemes, such as file, are refused.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_perform(curl.get());
  curl_slist_free_all(headers);
}

}  // namespace

TelemetryConfig TelemetryConfig::from_build_and_environment() {
  return {setting("QUILLMARCH_GA_MEASUREMENT_ID", QUILLMARCH_GA_MEASUREMENT_ID),
          setting("QUILLMARCH_GA_API_SECRET", QUILLMARCH_GA_API_SECRET),
          setting("QUILLMARCH_TELEMETRY_ENDPOINT", QUILLMARCH_TELEMETRY_ENDPOINT)};
}

std::string event_body(const std::string& install_id, const UsageEvent& event, const Json& props,
                       std::int64_t session_id) {
  SortedJson params = SortedJson::object();
  Json allowed = allowed_properties(event, props);
  for (const auto& [name, value] : allowed.items()) {
    // The two JSON types store objects differently, so each value crosses over as text: a count of
    // 50 is dumped as `50` and parsed back as a number.
    params[name] = SortedJson::parse(value.dump());
  }
  // Set after the copy, so the backend's own values win over a property of the same name.
  params["app_version"] = QUILLMARCH_VERSION;
  params["os"] = "linux";
  params["session_id"] = session_id;
  params["engagement_time_msec"] = 1;

  SortedJson entry = SortedJson::object();
  entry["name"] = std::string(event.name);
  entry["params"] = std::move(params);
  SortedJson body = SortedJson::object();
  body["client_id"] = install_id;
  body["events"] = SortedJson::array({std::move(entry)});
  body["non_personalized_ads"] = true;
  return body.dump();
}

UsageTelemetry::UsageTelemetry(TelemetryConfig config) : config_(std::move(config)) {
  // Once per process, before any sender thread exists.
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::int64_t UsageTelemetry::session_id() const {
  // The first call fixes the id as Unix time in seconds, and later calls reuse it, so the events
  // of one object share a session. call_once makes simultaneous first calls agree on it.
  std::call_once(session_once_, [this] {
    session_id_ = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  });
  return session_id_;
}

std::string UsageTelemetry::collect_url() const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  // Without a curl handle the address is empty, and a post to it fails unreported.
  if (!curl) return {};
  return config_.endpoint + "?measurement_id=" + escape(curl.get(), config_.measurement_id) +
         "&api_secret=" + escape(curl.get(), config_.api_secret);
}

void UsageTelemetry::send_event(const state::Store& store, std::string_view event,
                                const Json& props) const {
  const UsageEvent* known = find_event(event);
  if (known == nullptr || !config_.configured()) return;
  // One snapshot supplies both the consent and the install id, so the two belong to the same
  // state.
  state::State snapshot = store.snapshot();
  if (!snapshot.telemetry) return;

  std::string body = event_body(snapshot.install_id, *known, props, session_id());
  std::string url = collect_url();
  try {
    std::thread([url = std::move(url), body = std::move(body)] {
      // Nothing may unwind out of the sender: that would end the program.
      try {
        post(url, body);
      } catch (...) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to send with: the event is dropped, the caller undisturbed.
  }
}

}  // namespace qm::telemetry
