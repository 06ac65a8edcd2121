/*
 * Checks what is allowed to leave the program as a usage count. bucket_count turns a number into
 * one of five coarse values, and allowed_properties keeps only the properties an event declares,
 * provided their JSON kind is right. Tables of inputs test the two directly; the last test sends
 * an event through UsageTelemetry to a local HTTP sink and reads the posted body to see that the
 * same filtering happens on the way out.
 */
#include "telemetry/usage_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures/http_sink.h"
#include "fixtures/pdf_writer.h"
#include "telemetry/usage_telemetry.h"

namespace qm::telemetry {
namespace {

using namespace std::chrono_literals;

TEST(UsageEvents, CountsAreRoundedUpIntoTheFiveBuckets) {
  struct Case {
    double count;
    std::uint32_t bucket;
  };
  // A bucket is the upper end of its range: 10 stays 10, 11 becomes 50, and 200.5 already becomes
  // 1000. NaN compares false with every bound, so it has to end in the last bucket.
  const Case cases[] = {
      {-5, 1},
      {0, 1},
      {1, 1},
      {1.5, 10},
      {10, 10},
      {11, 50},
      {37, 50},
      {50, 50},
      {51, 200},
      {200, 200},
      {200.5, 1000},
      {201, 1000},
      {1e30, 1000},
      {std::numeric_limits<double>::infinity(), 1000},
      {std::nan(""), 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(bucket_count(c.count), c.bucket) << c.count;
}

TEST(UsageEvents, OnlyTheEventsOwnPropertiesOfTheRightKindPass) {
  struct Case {
    const char* event;
    const char* props;
    const char* sent;
  };
  // The expected text has its keys sorted, whatever order they came in. 18446744073709551615 is
  // the largest unsigned 64-bit number; read as signed it would turn negative and land in bucket 1
  // instead of 1000.
  const Case cases[] = {
      // Names the event does not carry are dropped, whatever their value.
      {"file_loaded", R"({"pages":37,"scanned":true,"path":"/home/ann/x.pdf","name":3})",
       R"({"pages":50,"scanned":true})"},
      {"app_opened", R"({"pages":3,"scanned":false})", "{}"},
      {"scan_completed", R"({"hits":0,"pages":1,"files":2})", R"({"hits":1,"pages":1})"},
      {"production_completed", R"({"redactions":-3,"pages":201,"files":2})",
       R"({"files":10,"pages":1000,"redactions":1})"},
      {"production_completed", R"({"files":18446744073709551615,"pages":1e30,"redactions":9.5})",
       R"({"files":1000,"pages":1000,"redactions":10})"},
      // A value of the wrong kind is dropped rather than converted.
      {"file_loaded", R"({"pages":"37","scanned":1})", "{}"},
      {"file_loaded", R"({"pages":true,"scanned":"yes"})", "{}"},
      {"scan_completed", R"({"hits":[5],"pages":{"n":5}})", "{}"},
      // Names are matched exactly.
      {"scan_completed", R"({"Hits":5,"pages ":5})", "{}"},
  };
  for (const Case& c : cases) {
    const UsageEvent* event = find_event(c.event);
    ASSERT_NE(event, nullptr) << c.event;
    EXPECT_EQ(to_compact(allowed_properties(*event, *parse_json(c.props))), c.sent)
        << c.event << " " << c.props;
  }
  // Valid JSON that is not an object counts as having no properties.
  for (const char* props : {"null", "[]", R"("pages")", "12"}) {
    EXPECT_EQ(to_compact(allowed_properties(*find_event("scan_completed"), *parse_json(props))),
              "{}")
        << props;
  }
}

TEST(UsageEvents, AnUnknownPropertyAndARawCountReachTheServiceDroppedAndBucketed) {
  testing::HttpSink sink;
  state::Store store{testing::fresh_folder("usage-events") / "state.json",
                     state::State{.install_id = "0b0c9f8e-3d0e-4a5b-9c1d-2e3f4a5b6c7d"}};
  UsageTelemetry telemetry({"G-TEST123456", "secret", sink.url("/mp/collect")});
  telemetry.send_event(
      store, "production_completed",
      *parse_json(
          R"({"files":37,"pages":3,"redactions":0,"source":"Ann Smith.pdf","os":"windows"})"));

  auto request = sink.next(5s);
  ASSERT_TRUE(request);
  auto body = parse_json(request->body);
  ASSERT_TRUE(body) << request->body;
  Json params = (*body)["events"][0]["params"];
  // Differs from run to run, so it is taken out before the exact comparison.
  params.erase("session_id");
  // The caller's "windows" gives way to the sender's own value, and 37, 3 and 0 arrive as 50, 10
  // and 1.
  EXPECT_EQ(to_compact(params),
            R"({"app_version":"0.1.0","engagement_time_msec":1,"files":50,"os":"linux",)"
            R"("pages":10,"redactions":1})");
  EXPECT_EQ(request->body.find("Ann Smith"), std::string::npos) << request->body;
}

}  // namespace
}  // namespace qm::telemetry
