#include "engine/engine_slot.h"

#include <poll.h>

#include <cerrno>

#include "engine/engine_messages.h"
#include "engine/sandbox_report.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::engine {
namespace {

using Clock = std::chrono::steady_clock;

struct Readiness {
  bool engine = false;  // the engine's socket has something, or was closed
  bool woken = false;
};

// Waits for the engine's socket (when fd is not negative) or the waker.
Readiness wait(int fd, const Waker& waker, const Deadline& deadline) {
  pollfd entries[2] = {{waker.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
  nfds_t count = fd >= 0 ? 2 : 1;
  int ready;
  do {
    ready = ::poll(entries, count, poll_timeout_ms(deadline));
  } while (ready < 0 && errno == EINTR);
  return {count == 2 && entries[1].revents != 0, entries[0].revents != 0};
}

// Where a request starts: the file of its `path` and its zero-based `page`,
// when it has them. The engine's progress messages say where it goes on.
WorkPlace initial_place(const Json& args) {
  WorkPlace place;
  if (auto path = args.find("path"); path != args.end() && path->is_string()) {
    place.file = valid_utf8(final_component(path->get_ref<const std::string&>()));
  }
  if (auto page = args.find("page"); page != args.end()) {
    if (auto number = json_integer<std::uint16_t>(*page)) place.page = *number + 1u;
  }
  return place;
}

void relay_progress(PendingRequest& pending, const Json& header) {
  auto event = header.find("event");
  if (event == header.end() || !pending.on_progress || pending.cancel_requested) return;
  try {
    pending.on_progress(*event);
  } catch (...) {
    // The caller's own fault; the request goes on.
  }
}

}  // namespace

EngineSlot::EngineSlot(const PoolConfig& config, RequestQueue& queue,
                       StartReport report_first_start)
    : config_(config), queue_(queue) {
  queue_.add_waker(waker_);
  thread_ = std::thread([this, report = std::move(report_first_start)] { run(report); });
}

EngineSlot::~EngineSlot() {
  if (thread_.joinable()) thread_.join();
}

std::optional<pid_t> EngineSlot::engine_pid() const {
  pid_t pid = pid_;
  if (pid <= 0) return std::nullopt;
  return pid;
}

void EngineSlot::run(const StartReport& report_first_start) {
  auto started = start_engine();
  if (report_first_start) report_first_start(started);
  while (auto pending = next_request()) {
    if (!engine_) {
      if (auto restarted = start_engine(); !restarted) {
        queue_.finish(*pending, fail(restarted.error()));
        continue;
      }
    }
    if (serve(*pending) == Outcome::EngineLost && !queue_.closed()) {
      // The replacement starts now rather than with the next request; when
      // it cannot start, the next request tries again and reports why.
      [[maybe_unused]] auto replaced = start_engine();
    }
  }
  drop_engine(std::nullopt);
}

Result<void> EngineSlot::start_engine() {
  auto process = EngineProcess::spawn(config_.executable);
  if (!process) return fail(could_not_load(process.error()));
  int fd = process->socket();
  LiveEngine engine{std::move(*process), FrameReader(fd)};
  auto handshake = await_handshake(engine);
  if (!handshake) return fail(handshake.error());
  if (auto verdict = read_handshake(handshake->header); !verdict) return fail(verdict.error());
  if (auto sandbox = handshake->header.find("sandbox"); sandbox != handshake->header.end()) {
    if (auto layers = sandbox_layers_from_json(*sandbox)) note_engine_sandbox(*layers);
  }
  pid_ = engine.process.pid();
  engine_.emplace(std::move(engine));
  return {};
}

Result<Frame> EngineSlot::await_handshake(LiveEngine& engine) {
  Deadline deadline = Clock::now() + config_.timeout;
  while (true) {
    auto frame = engine.reader.take();
    if (!frame) return fail(could_not_load(kDamagedMessageCause));
    if (*frame) {
      auto kind = frame_kind((*frame)->header);
      if (!kind || *kind != FrameKind::Handshake) return fail(could_not_load(kDamagedMessageCause));
      return std::move(**frame);
    }
    auto ready = wait(engine.process.socket(), waker_, deadline);
    if (queue_.closed()) return fail(std::string(kPoolClosedMessage));
    if (ready.woken) waker_.drain();
    if (ready.engine) {
      auto stream = engine.reader.receive();
      if (!stream || *stream == Stream::Closed) {
        auto status = engine.process.reap_within(config_.cancel_grace);
        return fail(could_not_load("it stopped (" + status.describe() + ")"));
      }
    } else if (Clock::now() >= *deadline) {
      return fail(could_not_load("it did not start in time"));
    }
  }
}

std::shared_ptr<PendingRequest> EngineSlot::next_request() {
  while (!queue_.closed()) {
    if (auto pending = queue_.take(waker_)) return pending;
    auto ready = wait(engine_ ? engine_->process.socket() : -1, waker_, std::nullopt);
    if (ready.woken) waker_.drain();
    if (ready.engine) watch_idle_engine();
  }
  return nullptr;
}

// An idle engine has nothing to say: a message from it, or its end, means
// it can no longer be relied on, and a fresh one takes its place.
void EngineSlot::watch_idle_engine() {
  auto stream = engine_->reader.receive();
  if (stream && *stream == Stream::Open) {
    auto frame = engine_->reader.take();
    if (frame && !*frame) return;
  }
  drop_engine(config_.cancel_grace);
  if (!queue_.closed()) {
    [[maybe_unused]] auto replaced = start_engine();
  }
}

EngineSlot::Outcome EngineSlot::serve(PendingRequest& pending) {
  // Opened for the conversation alone: the files of requests still waiting
  // would otherwise hold a descriptor each.
  RequestFiles files = RequestFiles::open_for(pending.request);
  Conversation talk{pending, files, initial_place(pending.request.args), Clock::now()};
  Ending ending = converse(talk);
  if (ending == Ending::Answered) {
    if (*talk.answer) files.keep_written();
    queue_.finish(pending, std::move(*talk.answer));
    return Outcome::Answered;
  }

  // A dead engine is reaped for its cause of death; any other is killed.
  ExitStatus status =
      drop_engine(ending == Ending::Died ? std::optional(config_.cancel_grace) : std::nullopt);
  Error lost(ErrorKind::EngineLost, "");
  if (ending == Ending::PoolClosed) {
    lost.message = kPoolClosedMessage;
  } else if (pending.cancel_requested) {
    lost = Error(ErrorKind::Cancelled, std::string(kCancelledMessage));
  } else if (ending == Ending::Died) {
    lost.message = stopped_unexpectedly(talk.place, status.describe());
  } else if (ending == Ending::Damaged) {
    lost.message = stopped_unexpectedly(talk.place, kDamagedMessageCause);
  } else {
    lost.message = stopped_responding(talk.place);
  }
  queue_.finish(pending, failure(std::move(lost)));
  return Outcome::EngineLost;
}

EngineSlot::Ending EngineSlot::converse(Conversation& talk) {
  const int fd = engine_->process.socket();
  const PendingRequest& pending = talk.pending;
  Json header = request_header(pending.id, pending.request.op, pending.request.args);
  header["files"] = talk.files.listing();
  auto start = encode_frame_start(header, pending.request.body.size());
  if (!start) {
    talk.answer = fail("The request is too large for the PDF engine: " + start.error());
    return Ending::Answered;
  }
  Deadline send_deadline = talk.last_sign_of_life + config_.timeout;
  auto descriptors = talk.files.descriptors();
  if (auto sent = send_frame(fd, *start, pending.request.body, send_deadline, descriptors); !sent) {
    return Clock::now() >= *send_deadline ? Ending::Unresponsive : Ending::Died;
  }

  while (true) {
    if (pending.cancel_requested && !talk.cancel_deadline) {
      // An engine that cannot hear the cancel is killed when the grace ends.
      talk.cancel_deadline = Clock::now() + config_.cancel_grace;
      [[maybe_unused]] auto sent =
          write_frame(fd, cancel_header(pending.id), {}, talk.cancel_deadline);
    }
    auto watchdog = talk.last_sign_of_life + config_.timeout;
    auto ready = wait(fd, waker_, std::min(watchdog, talk.cancel_deadline.value_or(watchdog)));
    if (queue_.closed()) return Ending::PoolClosed;
    if (ready.woken) waker_.drain();
    if (ready.engine) {
      if (auto ending = hear_engine(talk)) return *ending;
    } else if (Clock::now() >= std::min(watchdog, talk.cancel_deadline.value_or(watchdog))) {
      return Ending::Unresponsive;
    }
  }
}

// Reads what the engine sent: progress moves the watchdog on and the place
// along; the answer ends the conversation; anything else ends the engine.
std::optional<EngineSlot::Ending> EngineSlot::hear_engine(Conversation& talk) {
  PendingRequest& pending = talk.pending;
  auto stream = engine_->reader.receive();
  if (!stream) return Ending::Died;
  // Descriptors go to engines, never from them: an engine that sends any
  // is no longer one to trust.
  if (engine_->reader.holds_descriptors()) return Ending::Damaged;
  while (true) {
    auto frame = engine_->reader.take();
    if (!frame) return Ending::Damaged;
    if (!*frame) break;
    const Json& header = (*frame)->header;
    auto kind = frame_kind(header);
    auto id = frame_id(header);
    if (!kind || !id || *id != pending.id) return Ending::Damaged;
    if (*kind == FrameKind::Answer) {
      if (pending.cancel_requested) {
        talk.answer = failure(ErrorKind::Cancelled, std::string(kCancelledMessage));
      } else if (auto value = read_answer(header); !value) {
        talk.answer = failure(std::move(value.error()));
      } else {
        talk.answer = EngineAnswer{std::move(*value), std::move((*frame)->body)};
      }
      return Ending::Answered;
    }
    if (*kind == FrameKind::Ask) {
      talk.last_sign_of_life = Clock::now();
      if (!answer_ask(talk, header)) return Ending::Died;
      continue;
    }
    if (*kind != FrameKind::Progress) return Ending::Damaged;
    talk.last_sign_of_life = Clock::now();
    if (auto place = read_work_place(header)) talk.place = std::move(*place);
    relay_progress(pending, header);
  }
  if (*stream == Stream::Closed) return Ending::Died;
  return std::nullopt;
}

// The engine waits for the reply, so it goes out at once; an engine that
// will not take it is gone.
bool EngineSlot::answer_ask(Conversation& talk, const Json& header) {
  static const Json kNothing = Json::object();
  auto ask = header.find("ask");
  RequestFiles::Reply reply = talk.files.answer(ask != header.end() ? *ask : kNothing);
  Json out = reply_header(talk.pending.id, reply.value);
  std::vector<int> descriptors;
  if (reply.descriptor) {
    out["descriptors"] = 1;
    descriptors.push_back(reply.descriptor.get());
  }
  Deadline deadline = Clock::now() + config_.timeout;
  return static_cast<bool>(write_frame(engine_->process.socket(), out, {}, deadline, descriptors));
}

ExitStatus EngineSlot::drop_engine(std::optional<std::chrono::milliseconds> grace) {
  if (!engine_) return {};
  ExitStatus status;
  if (grace) {
    status = engine_->process.reap_within(*grace);
  } else {
    engine_->process.kill();
    status = engine_->process.reap();
  }
  engine_.reset();
  pid_ = -1;
  return status;
}

}  // namespace qm::engine
