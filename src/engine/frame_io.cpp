/*
 * Moves frames and the file descriptors that travel with them over a Unix socket. On the way in,
 * receive() puts bytes into the decoder and descriptors into a queue, and read() alternates
 * between taking a frame, waiting and receiving. On the way out, write_frame() encodes the start
 * and send_frame() pushes start and body until both are gone, waiting when the socket is full.
 * Descriptors are matched to frames only by their order, so a frame's own must be taken before
 * those of the next one.
 */
#include "engine/frame_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Ready also covers a hang-up or an error on the socket, which the caller's next read or send then
// reports. After a signal the timeout is worked out again from the deadline, so interruptions do
// not lengthen the wait.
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
  // Rounding up turns 0.4 ms left into 1, not a 0 that would end the wait early. The lower bound
  // matters because poll() takes a negative timeout as no limit; the upper one keeps the value
  // within an int.
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

Result<Stream> FrameReader::receive() {
  // A frame lacking 100 bytes still asks for 64 KiB, and one lacking 10 MiB asks for 4 MiB at a
  // time.
  auto room = decoder_.reserve(std::clamp(decoder_.bytes_wanted(), kMinRead, kMaxRead));
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptorsPerMessage)];
  while (true) {
    // Built afresh for each attempt, because recvmsg() writes back into the message, its control
    // length included.
    iovec part{room.data(), room.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = ::recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
    if (got >= 0) {
      for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry != nullptr;
           entry = CMSG_NXTHDR(&message, entry)) {
        if (entry->cmsg_level != SOL_SOCKET || entry->cmsg_type != SCM_RIGHTS) continue;
        // cmsg_len counts the control header too: three descriptors give CMSG_LEN(12), and taking
        // off CMSG_LEN(0) leaves 12 / 4 = 3.
        std::size_t count = (entry->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
          int received;
          std::memcpy(&received, CMSG_DATA(entry) + i * sizeof(int), sizeof received);
          // Owned before the truncation check below, so those that did arrive are not leaked when
          // it fails.
          descriptors_.emplace_back(received);
        }
      }
      // Descriptors that did not fit are lost, and with them the frame
      // they belong to.
      if ((message.msg_flags & MSG_CTRUNC) != 0) return fail("a message lost its descriptors");
    }
    if (got > 0) {
      decoder_.commit(static_cast<std::size_t>(got));
      return Stream::Open;
    }
    // The room is never empty, so 0 bytes can only mean the end of the stream.
    if (got == 0) return Stream::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Stream::Open;
    if (errno != EINTR) return fail("reading a message failed: " + os_error_text(errno));
  }
}

Result<std::optional<Frame>> FrameReader::read() {
  while (true) {
    // Taken before waiting: one receive() may bring several frames, and the socket may stay silent
    // while a whole one already sits in the decoder.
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

// The count is checked before anything is removed, so a failure leaves the queue as it was.
Result<std::vector<UniqueFd>> FrameReader::take_descriptors(std::size_t count) {
  if (descriptors_.size() < count) {
    return fail("the message lists " + std::to_string(count) + " files but carries " +
                std::to_string(descriptors_.size()) + " descriptors");
  }
  std::vector<UniqueFd> taken;
  for (std::size_t i = 0; i < count; ++i) {
    taken.push_back(std::move(descriptors_.front()));
    descriptors_.pop_front();
  }
  return taken;
}

Result<void> write_frame(int fd, const Json& header, std::span<const std::uint8_t> body,
                         const Deadline& deadline, std::span<const int> descriptors) {
  // Checked before the first byte goes out, so a frame over its cap leaves the stream intact.
  auto start = encode_frame_start(header, body.size());
  if (!start) return fail(start.error());
  return send_frame(fd, *start, body, deadline, descriptors);
}

Result<void> send_frame(int fd, std::string_view start, std::span<const std::uint8_t> body,
                        const Deadline& deadline, std::span<const int> descriptors) {
  // The header and the body go out together without being copied into one
  // buffer; sendmsg only reads them, whatever its iovec type says.
  iovec parts[2] = {{const_cast<char*>(start.data()), start.size()},
                    {const_cast<std::uint8_t*>(body.data()), body.size()}};
  std::span<iovec> left(parts, body.empty() ? 1 : 2);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptorsPerMessage)];
  while (!left.empty()) {
    msghdr message{};
    message.msg_iov = left.data();
    message.msg_iovlen = left.size();
    // Descriptors beyond one message's worth go a byte at a time, each
    // group on a byte of its own; the frame has bytes enough, as its
    // header lists every file.
    std::size_t group = std::min(descriptors.size(), kMaxDescriptorsPerMessage);
    iovec one_byte{};
    if (group > 0) {
      if (descriptors.size() > group) {
        one_byte = {left.front().iov_base, 1};
        message.msg_iov = &one_byte;
        message.msg_iovlen = 1;
      }
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * group);
      cmsghdr* entry = CMSG_FIRSTHDR(&message);
      entry->cmsg_level = SOL_SOCKET;
      entry->cmsg_type = SCM_RIGHTS;
      // The length leaves out the trailing padding that CMSG_SPACE adds; counted in, the padding
      // could pass for another descriptor.
      entry->cmsg_len = CMSG_LEN(sizeof(int) * group);
      std::memcpy(CMSG_DATA(entry), descriptors.data(), sizeof(int) * group);
    }
    ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    // The group travels with the first byte accepted, so even a partial send has delivered it. A
    // failed attempt keeps it for the retry.
    if (sent > 0) descriptors = descriptors.subspan(group);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return fail("sending a message failed: " + os_error_text(errno));
      }
      auto ready = wait_for(fd, POLLOUT, deadline);
      if (!ready) return fail(ready.error());
      // Part of the frame may already be out by now, in which case the peer is left inside a
      // message and no new frame can follow.
      if (*ready == Wait::TimedOut) return fail("sending a message timed out");
      continue;
    }
    auto done = static_cast<std::size_t>(sent);
    // With a 30-byte start, a 100-byte body and 50 bytes sent, the start is dropped, and the body
    // moves on by 20 with 80 left.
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
