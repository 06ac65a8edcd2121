/*
 * Checks the frame format in memory, with no socket involved. Frames are encoded to bytes,
 * appended to a decoder in pieces and taken out again, and each take either yields a frame, asks
 * for more bytes or fails. Damaged prefixes are built by hand, since the encoder would not produce
 * them. The size limits are tested on both sides, so that what one side agrees to send the other
 * agrees to read.
 */
#include "engine/frame_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/protocol.h"

namespace qm::engine {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// The encoder returns only the prefix and the header, with the body's length written into the
// prefix. The body's bytes are joined on here to make the complete frame.
std::vector<std::uint8_t> encoded(const Json& header, const std::vector<std::uint8_t>& body) {
  auto start = encode_frame_start(header, body.size());
  EXPECT_TRUE(start) << start.error();
  auto out = bytes_of(*start);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A frame prefix with the given fields, as a broken or hostile peer may send it.
std::vector<std::uint8_t> prefix(std::uint32_t magic, std::uint32_t header, std::uint64_t body) {
  // The magic fills bytes 0 to 3, the header's length 4 to 7 and the body's length 8 to 15, each
  // with its lowest byte first.
  std::vector<std::uint8_t> out(kFramePrefixBytes);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(magic >> (8 * i));
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(header >> (8 * i));
  for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<std::uint8_t>(body >> (8 * i));
  return out;
}

TEST(FrameDecoder, FramesSurviveAnyCuttingOfTheStream) {
  // The frames cover an empty body, a body with zero bytes in it, text outside ASCII and a large
  // body. The file name in the third is split into two literals because the "a" after \x9C would
  // otherwise be read as one more hex digit.
  const std::vector<Frame> sent{
      {request_header(1, "page_image", {{"path", "/a.pdf"}, {"page", 0}}), {}},
      {answer_header(1, Json(nullptr)), {0xFF, 0xD8, 0x00, 0x00, 0xFF, 0xD9}},
      {answer_header(2, fail(std::string("Could not open \xE2\x80\x9C"
                                         "a.pdf\xE2\x80\x9D"))),
       {}},
      {cancel_header(3), std::vector<std::uint8_t>(200000, 0x5A)},
  };
  std::vector<std::uint8_t> stream;
  for (const Frame& frame : sent) {
    auto one = encoded(frame.header, frame.body);
    stream.insert(stream.end(), one.begin(), one.end());
  }

  // Pieces of one byte cut through every field, a piece of 16 ends exactly where the first prefix
  // does, and the last size hands over all four frames in a single append.
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{4099}, stream.size()}) {
    FrameDecoder decoder;
    std::vector<Frame> received;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      decoder.append(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
      // One append may complete several frames or none, so frames are taken until the decoder
      // returns an empty one, which means it needs more bytes and is not an error.
      while (true) {
        auto frame = decoder.take();
        ASSERT_TRUE(frame) << frame.error();
        if (!*frame) break;
        received.push_back(std::move(**frame));
      }
    }
    ASSERT_EQ(received.size(), sent.size()) << "pieces of " << piece;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(received[i].header, sent[i].header) << "pieces of " << piece;
      EXPECT_EQ(received[i].body, sent[i].body) << "pieces of " << piece;
    }
    EXPECT_FALSE(decoder.holds_partial_frame());
  }
}

TEST(FrameDecoder, RefusesBrokenFramesFromTheirPrefixAndStaysRefused) {
  // The prefix is correct and its length matches the text, so only the header's content can be the
  // reason for the refusal.
  auto with_text = [](std::string_view text) {
    auto out = prefix(kFrameMagic, static_cast<std::uint32_t>(text.size()), 0);
    out.insert(out.end(), text.begin(), text.end());
    return out;
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  // The cases made by prefix alone carry nothing after their 16 bytes, so a decoder that waited
  // for the announced header or body would return an empty frame here instead of an error.
  const Case cases[] = {
      {"text that is not a frame", bytes_of("GET / HTTP/1.1\r\nHost: x\r\n\r\n")},
      {"another magic", prefix(0x31464D52, 2, 0)},
      {"no header", prefix(kFrameMagic, 0, 0)},
      {"header past the cap", prefix(kFrameMagic, kMaxHeaderBytes + 1, 0)},
      {"body past the cap", prefix(kFrameMagic, 2, std::uint64_t{kMaxBodyBytes} + 1)},
      {"body of 2^64-1", prefix(kFrameMagic, 2, ~std::uint64_t{0})},
      {"header not JSON", with_text("{\"kind\":")},
      {"header an array", with_text("[\"request\"]")},
      {"header with a duplicate member", with_text(R"({"id":1,"id":2})")},
  };
  for (const Case& c : cases) {
    FrameDecoder decoder;
    decoder.append(c.bytes);
    auto frame = decoder.take();
    EXPECT_FALSE(frame) << c.name;
    // Whatever follows, even a sound frame, is not read as one.
    decoder.append(encoded(cancel_header(1), {}));
    EXPECT_FALSE(decoder.take()) << c.name;
  }
}

TEST(FrameDecoder, ABodyOfExactlyTheCapIsAwaited) {
  FrameDecoder decoder;
  auto start = encode_frame_start(answer_header(9, Json(nullptr)), kMaxBodyBytes);
  ASSERT_TRUE(start) << start.error();
  decoder.append(bytes_of(*start));
  auto frame = decoder.take();
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_FALSE(*frame);
  // No byte of the body has been appended, so the whole cap is still wanted. One byte more in the
  // prefix would have been refused, as the cases above show.
  EXPECT_EQ(decoder.bytes_wanted(), kMaxBodyBytes);
  EXPECT_TRUE(decoder.holds_partial_frame());
}

TEST(FrameEncoding, RefusesABodyTheReaderWouldRefuse) {
  EXPECT_TRUE(encode_frame_start(cancel_header(1), kMaxBodyBytes));
  // The encoder is given only the length, so the limit can be tested without allocating a body of
  // that size.
  EXPECT_FALSE(encode_frame_start(cancel_header(1), kMaxBodyBytes + 1));
}

TEST(FrameEncoding, BytesThatAreNotUtf8TravelAsReplacementCharacters) {
  FrameDecoder decoder;
  decoder.append(encoded(answer_header(4, fail(std::string("bad \xFF name"))), {}));
  auto frame = decoder.take();
  ASSERT_TRUE(frame && *frame);
  // 0xFF cannot occur in UTF-8, and JSON text must be UTF-8. It comes back as U+FFFD, whose three
  // bytes are EF BF BD, while the text around it is unchanged.
  EXPECT_EQ(read_answer((*frame)->header).error(), "bad \xEF\xBF\xBD name");
}

}  // namespace
}  // namespace qm::engine
