#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "engine/frame_codec.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::engine {

// A moment to give up waiting at, or none to wait as long as it takes.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// poll()'s timeout for a deadline: -1 for none, 0 once it has passed.
int poll_timeout_ms(const Deadline& deadline);

enum class Stream { Open, Closed };

// Reads frames from a socket. The reader does not own the descriptor.
class FrameReader {
 public:
  explicit FrameReader(int fd) : fd_(fd) {}

  // One read of what the socket holds, waiting for it when the socket
  // blocks; a non-blocking socket with nothing to read answers Open at once.
  Result<Stream> receive();

  // The next whole frame received so far.
  Result<std::optional<Frame>> take() { return decoder_.take(); }

  // Waits for the next whole frame; nothing when the peer closed the
  // connection between frames, an error when it closed it inside one.
  Result<std::optional<Frame>> read();

 private:
  int fd_;
  FrameDecoder decoder_;
};

// Sends a whole frame, also on a non-blocking socket, where it waits for
// room until `deadline`. A closed peer is an error, never SIGPIPE.
Result<void> write_frame(int fd, const Json& header, std::span<const std::uint8_t> body = {},
                         const Deadline& deadline = std::nullopt);

// The same for a frame start encode_frame_start() made, for a sender that
// must tell a frame too large to send from a peer that is gone.
Result<void> send_frame(int fd, std::string_view start, std::span<const std::uint8_t> body,
                        const Deadline& deadline);

}  // namespace qm::engine
