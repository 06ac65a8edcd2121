/*
 * Sends frames through real Unix sockets and checks what the reader and the writer make of them. A
 * normal exchange ends with an empty read once the peer closes between frames. The other tests
 * cover a peer that closes too early, one that has gone, and one that never reads.
 */
#include "engine/frame_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "engine/protocol.h"
#include "util/unique_fd.h"

namespace qm::engine {
namespace {

// Owns both ends of a connected stream. A test resets one end to play a peer that closes, and
// whatever is left closes with the pair.
struct SocketPair {
  UniqueFd a, b;
  SocketPair() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    a.reset(ends[0]);
    b.reset(ends[1]);
  }
};

TEST(FrameIo, LargeFramesCrossASocketWhole) {
  SocketPair pair;
  // Larger than the socket's buffer, so both sides must take turns.
  std::vector<std::uint8_t> body(5'000'000);
  // Neighbouring bytes differ and the pattern repeats only every 256 bytes, so a lost or repeated
  // byte shows up in the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
  std::thread writer([&] {
    EXPECT_TRUE(write_frame(pair.a.get(), answer_header(1, Json(nullptr)), body));
    EXPECT_TRUE(write_frame(pair.a.get(), progress_header(2, {"b.pdf", 4}, std::nullopt)));
    pair.a.reset();
  });
  FrameReader reader(pair.b.get());
  auto first = reader.read();
  auto second = reader.read();
  auto end = reader.read();
  // Joined before the first ASSERT, which returns from the test on failure; destroying a thread
  // that is still joinable would terminate the program.
  writer.join();
  ASSERT_TRUE(first && *first) << (first ? "closed" : first.error());
  EXPECT_EQ((*first)->body, body);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(read_work_place((*second)->header)->page, 4u);
  ASSERT_TRUE(end) << end.error();
  EXPECT_FALSE(*end);
}

TEST(FrameIo, APeerThatClosesInsideAFrameIsAnError) {
  SocketPair pair;
  // The prefix promises a body of 10 bytes but only 3 follow, so the close falls inside the frame.
  auto start = encode_frame_start(cancel_header(1), 10);
  ASSERT_TRUE(start);
  ASSERT_EQ(::write(pair.a.get(), start->data(), start->size()),
            static_cast<ssize_t>(start->size()));
  ASSERT_EQ(::write(pair.a.get(), "abc", 3), 3);
  pair.a.reset();
  FrameReader reader(pair.b.get());
  EXPECT_FALSE(reader.read());
}

TEST(FrameIo, WritingToAClosedPeerFailsWithoutSigpipe) {
  SocketPair pair;
  pair.b.reset();
  auto sent = write_frame(pair.a.get(), cancel_header(1));
  ASSERT_FALSE(sent);
  // Error 32 is EPIPE on Linux, which the write can report only if SIGPIPE did not end the process
  // first.
  EXPECT_NE(sent.error().find("os error 32"), std::string::npos) << sent.error();
}

TEST(FrameIo, AWriteToAPeerThatDoesNotReadEndsAtItsDeadline) {
  SocketPair pair;
  ::fcntl(pair.a.get(), F_SETFL, ::fcntl(pair.a.get(), F_GETFL) | O_NONBLOCK);
  // The other end stays open but is never read, so the socket's buffer fills up and the write can
  // only end at its deadline.
  std::vector<std::uint8_t> body(20'000'000);
  auto sent = write_frame(pair.a.get(), cancel_header(1), body,
                          std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "sending a message timed out");
}

}  // namespace
}  // namespace qm::engine
