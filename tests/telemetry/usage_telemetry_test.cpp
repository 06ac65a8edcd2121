/*
 * Sends events through UsageTelemetry to a local HTTP sink and examines the requests that arrive.
 * The store passed with each event supplies the install id and the switch that can hold the event
 * back. Sending runs in threads of its own, so each test waits on the sink with a time limit,
 * whether it expects a request or expects none.
 */
#include "telemetry/usage_telemetry.h"

#include <gtest/gtest.h>

#include "fixtures/http_sink.h"
#include "fixtures/pdf_writer.h"

namespace qm::telemetry {
namespace {

using namespace std::chrono_literals;
using testing::HttpSink;

// Every test gets its own fixture object, and so a fresh folder and store. The fixed install id
// comes back as client_id in the posted body.
class UsageTelemetryTest : public ::testing::Test {
 protected:
  state::Store store{testing::fresh_folder("telemetry") / "state.json",
                     state::State{.install_id = "0b0c9f8e-3d0e-4a5b-9c1d-2e3f4a5b6c7d"}};

  UsageTelemetry telemetry_for(const HttpSink& sink) const {
    // The ampersand in the secret would split the query string unless it is percent-encoded as
    // %26.
    return UsageTelemetry({"G-TEST123456", "s3cr3t&x", sink.url("/mp/collect")});
  }
};

TEST_F(UsageTelemetryTest, PostsTheEventWithSortedKeysAndTheBackendsProperties) {
  HttpSink sink;
  auto telemetry = telemetry_for(sink);
  Json props =
      *parse_json(R"({"scanned":true,"pages":10,"os":"windows","path":"/home/ann/x.pdf"})");
  // The path must vanish and "os" must be overwritten, while 10 pages is already a bucket and
  // stays 10.
  telemetry.send_event(store, "file_loaded", props);

  auto request = sink.next(5s);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->request_line,
            "POST /mp/collect?measurement_id=G-TEST123456&api_secret=s3cr3t%26x HTTP/1.1");
  EXPECT_NE(request->headers.find("Content-Type: application/json; charset=utf-8"),
            std::string::npos);

  auto body = parse_json(request->body);
  ASSERT_TRUE(body);
  // The session changes between runs, so it is read from the body and put back into the expected
  // text. Everything else is compared byte for byte, key order included.
  auto session = (*body)["events"][0]["params"]["session_id"].get<std::int64_t>();
  EXPECT_EQ(
      request->body,
      R"({"client_id":"0b0c9f8e-3d0e-4a5b-9c1d-2e3f4a5b6c7d","events":[{"name":"file_loaded",)"
      R"("params":{"app_version":"0.1.0","engagement_time_msec":1,"os":"linux","pages":10,)"
      R"("scanned":true,"session_id":)" +
          std::to_string(session) + R"(}}],"non_personalized_ads":true})");
  EXPECT_GT(session, 1700000000);
}

TEST_F(UsageTelemetryTest, EventsOfOneProcessShareTheSession) {
  HttpSink sink;
  auto telemetry = telemetry_for(sink);
  telemetry.send_event(store, "app_opened", Json::object());
  // Taken before the second event is sent, since two sending threads could deliver in either
  // order.
  auto first = sink.next(5s);
  std::this_thread::sleep_for(1100ms);  // a later second must not change it
  telemetry.send_event(store, "scan_completed", *parse_json(R"({"hits":50,"pages":10})"));
  auto second = sink.next(5s);
  ASSERT_TRUE(first && second);
  auto session = [](const testing::HttpRequest& r) {
    return (*parse_json(r.body))["events"][0]["params"]["session_id"];
  };
  EXPECT_EQ(session(*first), session(*second));
}

TEST_F(UsageTelemetryTest, UnknownNamesAndSwitchedOffCountsSendNothing) {
  HttpSink sink;
  auto telemetry = telemetry_for(sink);
  // Names are matched exactly, so a capital letter, a trailing space or a trailing newline makes a
  // name unknown.
  for (const char* name : {"App_opened", "app_opened ", "file_loaded\n", "", "crash"}) {
    telemetry.send_event(store, name, Json::object());
  }
  // The switch counts at the moment of sending: events sent while it is off are dropped, not kept
  // until it is on again.
  ASSERT_TRUE(store.set_telemetry(false));
  telemetry.send_event(store, "app_opened", Json::object());
  telemetry.send_event(store, "production_completed", Json::object());
  ASSERT_TRUE(store.set_telemetry(true));
  // Events leave in their own threads; the marker sent last is the first to
  // arrive only if nothing before it was sent.
  telemetry.send_event(store, "production_completed", *parse_json(R"({"files":1})"));
  auto request = sink.next(5s);
  ASSERT_TRUE(request);
  EXPECT_NE(request->body.find(R"("files":1)"), std::string::npos) << request->body;
  // A slower thread could still deliver after the marker, so the sink is watched a little longer.
  EXPECT_FALSE(sink.next(300ms));
}

TEST_F(UsageTelemetryTest, NothingIsSentWithoutAMeasurementIdentifier) {
  HttpSink sink;
  // The address works, so only the empty settings can keep the event back.
  UsageTelemetry unconfigured({"", "", sink.url("/mp/collect")});
  unconfigured.send_event(store, "app_opened", Json::object());
  EXPECT_FALSE(sink.next(500ms));
}

TEST_F(UsageTelemetryTest, AServerThatNeverAnswersDoesNotHoldTheCaller) {
  HttpSink sink(HttpSink::Answer::Never);
  auto telemetry = telemetry_for(sink);
  // A caller waiting for the answer would be held for the five-second limit
  // on each event; the bound below is far from that, not a speed target.
  auto start = std::chrono::steady_clock::now();
  telemetry.send_event(store, "app_opened", Json::object());
  telemetry.send_event(store, "file_loaded", Json::object());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Both requests arrive although neither is answered, so a pending one does not block the next.
  EXPECT_TRUE(sink.next(3s));
  EXPECT_TRUE(sink.next(3s));
}

}  // namespace
}  // namespace qm::telemetry
