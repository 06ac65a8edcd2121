#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/frame_codec.h"
#include "util/json.h"
#include "util/result.h"
#include "util/unique_fd.h"

namespace qm::engine {

// A moment to give up waiting at, or none to wait as long as it takes.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// poll()'s timeout for a deadline: -1 for none, 0 once it has passed.
int poll_timeout_ms(const Deadline& deadline);

enum class Stream { Open, Closed };

// Descriptors that one message of the socket carries at most; the kernel's
// own cap is 253.
inline constexpr std::size_t kMaxDescriptorsPerMessage = 200;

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

  // The next `count` descriptors received, in the order they were sent;
  // an error when fewer have arrived. Descriptors arrive with the first
  // bytes of their frame, so by the time a frame is whole its own are in.
  Result<std::vector<UniqueFd>> take_descriptors(std::size_t count);

  // Whether descriptors arrived that no frame has taken.
  bool holds_descriptors() const { return !descriptors_.empty(); }

  // Closes every descriptor no frame has taken.
  void drop_descriptors() { descriptors_.clear(); }

 private:
  int fd_;
  FrameDecoder decoder_;
  std::deque<UniqueFd> descriptors_;
};

// Sends a whole frame, also on a non-blocking socket, where it waits for
// room until `deadline`. A closed peer is an error, never SIGPIPE.
Result<void> write_frame(int fd, const Json& header, std::span<const std::uint8_t> body = {},
                         const Deadline& deadline = std::nullopt,
                         std::span<const int> descriptors = {});

// The same for a frame start encode_frame_start() made, for a sender that
// must tell a frame too large to send from a peer that is gone.
// `descriptors` go with the frame's first bytes (SCM_RIGHTS); the caller
// keeps its own copies.
Result<void> send_frame(int fd, std::string_view start, std::span<const std::uint8_t> body,
                        const Deadline& deadline, std::span<const int> descriptors = {});

}  // namespace qm::engine
