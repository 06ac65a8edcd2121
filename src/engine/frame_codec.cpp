/*
 * Turns messages into length-prefixed frames and cuts them back out of a byte stream. A frame is a
 * 16-byte little-endian prefix (4 bytes of magic, 4 of header length, 8 of body length), then the
 * header text, then the body. Received bytes enter through append(), or through reserve() followed
 * by commit(), and leave through take(); the unread ones lie between start_ and filled_. Once
 * refused_ is set, take() keeps answering with that error.
 */
#include "engine/frame_codec.h"

#include <algorithm>
#include <cstring>

#include "engine/protocol.h"

namespace qm::engine {
namespace {

constexpr std::size_t kKeptBufferBytes = std::size_t{8} << 20;

// Lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes goes out as 02 01 00 00.
void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t get_le(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

std::string too_large(std::string_view part, std::uint64_t size, std::size_t cap) {
  return "a message " + std::string(part) + " of " + std::to_string(size) +
         " bytes, more than the " + std::to_string(cap) + " allowed";
}

}  // namespace

Result<std::string> encode_frame_start(const Json& header, std::size_t body_size) {
  std::string text = to_compact(header);
  if (text.size() > kMaxHeaderBytes) return fail(too_large("header", text.size(), kMaxHeaderBytes));
  if (body_size > kMaxBodyBytes) return fail(too_large("body", body_size, kMaxBodyBytes));
  std::string out;
  out.reserve(kFramePrefixBytes + text.size());
  put_le(out, kFrameMagic, 4);
  // Only the low 4 bytes are written, so kMaxHeaderBytes has to stay below 4 GiB.
  put_le(out, text.size(), 4);
  put_le(out, body_size, 8);
  out += text;
  return out;
}

void FrameDecoder::append(std::span<const std::uint8_t> bytes) {
  auto room = reserve(bytes.size());
  std::copy(bytes.begin(), bytes.end(), room.begin());
  commit(bytes.size());
}

// Unread bytes may move and the vector may reallocate here, so a span from an earlier call must
// not be used again. Room reserved but never committed is handed out anew.
std::span<std::uint8_t> FrameDecoder::reserve(std::size_t bytes) {
  compact();
  buffer_.resize(filled_ + bytes);
  return std::span(buffer_).subspan(filled_, bytes);
}

void FrameDecoder::commit(std::size_t bytes) {
  filled_ = std::min(filled_ + bytes, buffer_.size());
}

// Consumed frames are dropped from the front once they are most of the
// buffer, so a long conversation does not keep every frame it ever held,
// and the room a rare large frame needed is given back once it is read.
void FrameDecoder::compact() {
  if (start_ == filled_) {
    start_ = filled_ = 0;
    // clear() would keep the capacity; swapping with an empty vector gives it back.
    if (buffer_.capacity() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(buffer_);
  } else if (start_ > 0 && start_ >= filled_ - start_) {
    // With start_ at 100 and filled_ at 150, the 50 unread bytes move to the front. Waiting until
    // the consumed part is at least that long keeps the copying in proportion to what was
    // consumed.
    std::memmove(buffer_.data(), buffer_.data() + start_, filled_ - start_);
    filled_ -= start_;
    start_ = 0;
  }
}

// Answers an error, nothing while the prefix is incomplete, or sizes within the caps. They are
// compared as 64-bit values before being narrowed to size_t.
Result<std::optional<FrameDecoder::Sizes>> FrameDecoder::pending_sizes() {
  if (refused_) return fail(*refused_);
  if (filled_ - start_ < kFramePrefixBytes) return std::nullopt;
  const std::uint8_t* prefix = buffer_.data() + start_;
  std::uint64_t magic = get_le(prefix, 4);
  std::uint64_t header = get_le(prefix + 4, 4);
  std::uint64_t body = get_le(prefix + 8, 8);
  if (magic != kFrameMagic) {
    refused_ = "a message that does not start as one of ours";
  } else if (header == 0 || header > kMaxHeaderBytes) {
    refused_ =
        header == 0 ? "a message without a header" : too_large("header", header, kMaxHeaderBytes);
  } else if (body > kMaxBodyBytes) {
    refused_ = too_large("body", body, kMaxBodyBytes);
  }
  if (refused_) return fail(*refused_);
  return Sizes{static_cast<std::size_t>(header), static_cast<std::size_t>(body)};
}

// With a 20-byte header, a 100-byte body and 50 bytes held, the frame is 16 + 20 + 100 = 136 bytes
// and 86 are wanted. A frame already held whole still gives 1.
std::size_t FrameDecoder::bytes_wanted() const {
  std::size_t held = filled_ - start_;
  if (refused_) return 1;
  if (held < kFramePrefixBytes) return kFramePrefixBytes - held;
  const std::uint8_t* prefix = buffer_.data() + start_;
  std::uint64_t header = get_le(prefix + 4, 4);
  std::uint64_t body = get_le(prefix + 8, 8);
  if (header > kMaxHeaderBytes || body > kMaxBodyBytes) return 1;  // take() refuses it
  std::size_t total = kFramePrefixBytes + header + body;
  return total > held ? total - held : 1;
}

Result<std::optional<Frame>> FrameDecoder::take() {
  auto sizes = pending_sizes();
  if (!sizes) return fail(sizes.error());
  if (!*sizes) return std::nullopt;
  std::size_t total = kFramePrefixBytes + (*sizes)->header + (*sizes)->body;
  if (filled_ - start_ < total) return std::nullopt;

  const auto* text = reinterpret_cast<const char*>(buffer_.data() + start_ + kFramePrefixBytes);
  auto header = parse_json(std::string_view(text, (*sizes)->header));
  if (!header || !header->is_object()) {
    refused_ = "a message header that is not a JSON object" +
               (header ? std::string() : ": " + header.error());
    return fail(*refused_);
  }
  Frame frame{std::move(*header), {}};
  auto body =
      buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + kFramePrefixBytes + (*sizes)->header);
  frame.body.assign(body, body + static_cast<std::ptrdiff_t>((*sizes)->body));
  // Reached only once header and body are copied out; an incomplete frame leaves start_ alone, so
  // the next call reads its prefix again.
  start_ += total;
  return frame;
}

}  // namespace qm::engine
