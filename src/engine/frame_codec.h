#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qm::engine {

// One message between the app and an engine: a JSON object and raw bytes.
struct Frame {
  Json header;
  std::vector<std::uint8_t> body;
};

// The frame's prefix and header text, ready to be followed by a body of
// `body_size` bytes; an error when either would pass its cap.
Result<std::string> encode_frame_start(const Json& header, std::size_t body_size);

// Cuts frames out of a byte stream that arrives in pieces of any size.
// A prefix that is not ours, or declares sizes past the caps, is refused
// as soon as its 16 bytes are in, before anything is allocated for its
// contents, and the decoder stays refused: a stream that lost its framing
// cannot be trusted again.
class FrameDecoder {
 public:
  void append(std::span<const std::uint8_t> bytes);

  // The next whole frame, nothing while it is still incomplete.
  Result<std::optional<Frame>> take();

  // Bytes the frame being received still lacks, at least one: how much a
  // reader may usefully ask its source for.
  std::size_t bytes_wanted() const;

  // Whether part of a frame is waiting for the rest.
  bool holds_partial_frame() const { return start_ < filled_; }

  // Room at the end of the buffer for a reader to fill in place; commit()
  // says how much of it was filled.
  std::span<std::uint8_t> reserve(std::size_t bytes);
  void commit(std::size_t bytes);

 private:
  struct Sizes {
    std::size_t header = 0;
    std::size_t body = 0;
  };
  Result<std::optional<Sizes>> pending_sizes();
  void compact();

  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;   // where the next frame begins in buffer_
  std::size_t filled_ = 0;  // bytes of buffer_ holding data
  std::optional<std::string> refused_;
};

}  // namespace qm::engine
