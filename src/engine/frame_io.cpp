#include "engine/frame_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "util/os_error.h"

namespace qm::engine {
namespace {

// A read asks for what the frame being received still lacks, within these
// bounds: small frames are read together with whatever follows them, and a
// large body is read in steps the buffer grows by.
constexpr std::size_t kMinRead = std::size_t{64} << 10;
constexpr std::size_t kMaxRead = std::size_t{4} << 20;

enum class Wait { Ready, TimedOut };

Result<Wait> wait_for(int fd, short events, const Deadline& deadline) {
  pollfd entry{fd, events, 0};
  while (true) {
    int ready = ::poll(&entry, 1, poll_timeout_ms(deadline));
    if (ready > 0) return Wait::Ready;
    if (ready == 0) return Wait::TimedOut;
    if (errno != EINTR) return fail("waiting for the other side failed: " + os_error_text(errno));
  }
}

}  // namespace

int poll_timeout_ms(const Deadline& deadline) {
  if (!deadline) return -1;
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

Result<Stream> FrameReader::receive() {
  auto room = decoder_.reserve(std::clamp(decoder_.bytes_wanted(), kMinRead, kMaxRead));
  while (true) {
    ssize_t got = ::read(fd_, room.data(), room.size());
    if (got > 0) {
      decoder_.commit(static_cast<std::size_t>(got));
      return Stream::Open;
    }
    if (got == 0) return Stream::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Stream::Open;
    if (errno != EINTR) return fail("reading a message failed: " + os_error_text(errno));
  }
}

Result<std::optional<Frame>> FrameReader::read() {
  while (true) {
    auto frame = take();
    if (!frame || *frame) return frame;
    if (auto ready = wait_for(fd_, POLLIN, std::nullopt); !ready) return fail(ready.error());
    auto stream = receive();
    if (!stream) return fail(stream.error());
    if (*stream == Stream::Closed) {
      if (decoder_.holds_partial_frame()) return fail("the connection closed inside a message");
      return std::nullopt;
    }
  }
}

Result<void> write_frame(int fd, const Json& header, std::span<const std::uint8_t> body,
                         const Deadline& deadline) {
  auto start = encode_frame_start(header, body.size());
  if (!start) return fail(start.error());
  return send_frame(fd, *start, body, deadline);
}

Result<void> send_frame(int fd, std::string_view start, std::span<const std::uint8_t> body,
                        const Deadline& deadline) {
  // The header and the body go out together without being copied into one
  // buffer; sendmsg only reads them, whatever its iovec type says.
  iovec parts[2] = {{const_cast<char*>(start.data()), start.size()},
                    {const_cast<std::uint8_t*>(body.data()), body.size()}};
  std::span<iovec> left(parts, body.empty() ? 1 : 2);
  while (!left.empty()) {
    msghdr message{};
    message.msg_iov = left.data();
    message.msg_iovlen = left.size();
    ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return fail("sending a message failed: " + os_error_text(errno));
      }
      auto ready = wait_for(fd, POLLOUT, deadline);
      if (!ready) return fail(ready.error());
      if (*ready == Wait::TimedOut) return fail("sending a message timed out");
      continue;
    }
    auto done = static_cast<std::size_t>(sent);
    while (!left.empty() && done >= left.front().iov_len) {
      done -= left.front().iov_len;
      left = left.subspan(1);
    }
    if (!left.empty()) {
      left.front().iov_base = static_cast<char*>(left.front().iov_base) + done;
      left.front().iov_len -= done;
    }
  }
  return {};
}

}  // namespace qm::engine
