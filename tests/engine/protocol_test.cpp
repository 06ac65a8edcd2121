/*
 * Checks the JSON headers exchanged with an engine by building each one with its writer and
 * reading it back with the matching reader. The first test follows the round trip down to the
 * fields of an error. The second hands the readers headers with missing, mistyped or negative
 * fields and expects them to refuse. Everything happens in memory, with no engine running.
 */
#include "engine/protocol.h"

#include <gtest/gtest.h>

namespace qm::engine {
namespace {

TEST(Protocol, HeadersReadBackAsWritten) {
  struct Case {
    Json header;
    FrameKind kind;
  };
  const Case cases[] = {
      {handshake_header({}), FrameKind::Handshake},
      {request_header(7, "scan", {{"path", "/a.pdf"}}), FrameKind::Request},
      {progress_header(7, {"a.pdf", 3}, std::nullopt), FrameKind::Progress},
      {answer_header(7, Json::array()), FrameKind::Answer},
      {answer_header(7, failure(ErrorKind::Cancelled, "stopped")), FrameKind::Answer},
      {cancel_header(7), FrameKind::Cancel},
  };
  for (const Case& c : cases) {
    auto kind = frame_kind(c.header);
    ASSERT_TRUE(kind) << to_compact(c.header);
    EXPECT_EQ(*kind, c.kind) << to_compact(c.header);
    // A handshake is built without a request number, so there is no id to compare for it.
    if (c.kind != FrameKind::Handshake) {
      EXPECT_EQ(frame_id(c.header), 7u) << to_compact(c.header);
    }
  }

  auto place = read_work_place(progress_header(7, {"a.pdf", 3}, Json{{"page", 2}}));
  ASSERT_TRUE(place);
  EXPECT_EQ(place->file, "a.pdf");
  EXPECT_EQ(place->page, 3u);
  EXPECT_EQ(read_answer(answer_header(1, Json{{"pages", 2}})), (Json{{"pages", 2}}));
  EXPECT_EQ(read_answer(answer_header(1, fail(std::string("no such page")))).error(),
            "no such page");
  // The document, path and page are set besides the kind and message, so a field dropped by either
  // the writer or the reader shows up here.
  Error changed(ErrorKind::SourceChanged, "b.pdf changed since it was opened.");
  changed.doc = 2;
  changed.path = "/in/b.pdf";
  changed.page = 9;
  auto answered = read_answer(answer_header(1, failure(changed)));
  ASSERT_FALSE(answered);
  EXPECT_TRUE(answered.error().is(ErrorKind::SourceChanged));
  EXPECT_EQ(answered.error().message, changed.message);
  EXPECT_EQ(answered.error().doc, 2u);
  EXPECT_EQ(answered.error().path, "/in/b.pdf");
  EXPECT_EQ(answered.error().page, 9u);
  EXPECT_TRUE(
      read_answer(answer_header(1, fail(std::string("x")))).error().is(ErrorKind::Internal));
  EXPECT_TRUE(read_handshake(handshake_header({})));
  EXPECT_EQ(read_handshake(handshake_header(fail(std::string("Could not load the PDF engine: x"))))
                .error(),
            "Could not load the PDF engine: x");
}

TEST(Protocol, MalformedHeadersAreRefused) {
  const Json headers[] = {
      Json::object(),
      {{"kind", "requests"}, {"id", 1}},
      {{"kind", 3}, {"id", 1}},
      {{"kind", "answer"}, {"id", -1}},
      {{"kind", "answer"}, {"id", 1.5}},
      {{"kind", "answer"}, {"id", "1"}},
      {{"kind", "answer"}},
  };
  for (const Json& header : headers) {
    // Refusal by either reader is enough: the "answer" rows carry a known kind, so it is their id
    // that must fail.
    EXPECT_FALSE(frame_kind(header) && frame_id(header)) << to_compact(header);
  }
  // These three have a known kind but lack a usable body: no outcome in the first two, a negative
  // page in the third.
  EXPECT_FALSE(read_handshake({{"kind", "handshake"}}));
  EXPECT_FALSE(read_answer({{"kind", "answer"}, {"id", 1}}));
  EXPECT_FALSE(read_work_place({{"kind", "progress"}, {"id", 1}, {"file", "a"}, {"page", -2}}));
}

}  // namespace
}  // namespace qm::engine
