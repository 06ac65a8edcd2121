#include "engine/engine_main.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>
#include <stop_token>
#include <string>
#include <string_view>

#include "engine/engine_ops.h"
#include "engine/frame_io.h"
#include "engine/granted_files.h"
#include "engine/sandbox.h"
#include "ocr/shared_recognizer.h"
#include "pdf/pdfium_search.h"
#include "util/file_gate.h"

namespace qm::engine {
namespace {

enum ExitCode : int { kClosed = 0, kNoEngineLibrary = 1, kConnectionBroken = 2 };

constexpr std::string_view kOutOfMemoryMessage =
    "This file needs more memory than a PDF engine may use (QUILLMARCH_ENGINE_MEMORY, 4 GiB by "
    "default), so it cannot be processed.";

[[noreturn]] void end_broken(const std::string& why) {
  std::fprintf(stderr, "quillmarch engine: %s\n", why.c_str());
  std::_Exit(kConnectionBroken);
}

// One connection to the app, serving its requests in turn.
class Session final : public OpContext {
 public:
  explicit Session(int fd) : fd_(fd), reader_(fd) {}

  int serve() {
    while (true) {
      auto frame = reader_.read();
      if (!frame) end_broken(frame.error());
      if (!*frame) return kClosed;
      auto kind = frame_kind((*frame)->header);
      if (kind && *kind == FrameKind::Cancel) continue;  // its request was answered already
      if (!kind || *kind != FrameKind::Request) end_broken("expected a request");
      serve_request(**frame);
    }
  }

  void progress(const WorkPlace& place, const std::optional<Json>& event) override {
    send(progress_header(current_, place, event));
    look_for_cancel();
  }

  std::stop_token stop_token() const override { return cancel_.get_token(); }

 private:
  void serve_request(const Frame& request) {
    auto id = frame_id(request.header);
    if (!id) end_broken(id.error());
    current_ = *id;
    cancel_ = std::stop_source();

    std::string op_name;
    if (auto op = request.header.find("op"); op != request.header.end() && op->is_string()) {
      op_name = op->get<std::string>();
    }
    static const Json kNoArgs = Json::object();
    auto args = request.header.find("args");
    OpInput input{Args(op_name, args != request.header.end() ? *args : kNoArgs), request.body};
    auto granted = GrantedFiles::from_request(request.header, reader_,
                                              [this](const Json& what) { return ask(what); });
    if (!granted) {
      answer(fail(granted.error()));
      return;
    }
    FileGateScope gate(*granted);
    answer(run(op_name, input));
  }

  // Asks the app for help with a file and waits for its reply; cancels for
  // the request may come first.
  Result<GrantedFiles::Reply> ask(const Json& what) {
    send(ask_header(current_, what));
    while (true) {
      auto frame = reader_.read();
      if (!frame) end_broken(frame.error());
      if (!*frame) end_broken("the app closed the connection");
      const Json& header = (*frame)->header;
      auto kind = frame_kind(header);
      auto id = frame_id(header);
      if (kind && *kind == FrameKind::Cancel) {
        if (id && *id == current_) cancel_.request_stop();
        continue;
      }
      if (!kind || *kind != FrameKind::Reply || !id || *id != current_) {
        end_broken("expected the reply to an ask");
      }
      GrantedFiles::Reply reply;
      if (auto value = header.find("reply"); value != header.end()) reply.value = *value;
      if (auto carried = header.find("descriptors"); carried != header.end() && *carried == 1) {
        auto descriptors = reader_.take_descriptors(1);
        if (!descriptors) end_broken(descriptors.error());
        reply.descriptor = std::move(descriptors->front());
      }
      return reply;
    }
  }

  // An answer too large for one frame becomes an error the app can show.
  void answer(Outcome<OpOutput> output) {
    // Work the app dropped ends as cancelled, whatever stopped it.
    if (!output && cancel_.stop_requested()) output.error().kind = ErrorKind::Cancelled;
    Json header = output ? answer_header(current_, std::move(output->value))
                         : answer_header(current_, failure(std::move(output.error())));
    std::span<const std::uint8_t> body = output ? output->body : std::span<const std::uint8_t>();
    auto start = encode_frame_start(header, body.size());
    if (!start) {
      body = {};
      start = encode_frame_start(
          answer_header(current_, fail("The answer is too large to send: " + start.error())), 0);
    }
    if (auto sent = send_frame(fd_, *start, body, std::nullopt); !sent) end_broken(sent.error());
  }

  // Exceptions stop here: a failed op costs its request, not the engine.
  Outcome<OpOutput> run(const std::string& op_name, const OpInput& input) {
    const Op* op = find_op(op_name);
    if (op == nullptr) return fail("The PDF engine has no operation `" + op_name + "`.");
    try {
      return op->run(input, *this);
    } catch (const std::bad_alloc&) {
      // The engine's memory cap, met by a file that asks for more.
      return fail(std::string(kOutOfMemoryMessage));
    } catch (const std::exception& error) {
      return fail(std::string("The PDF engine failed: ") + error.what());
    }
  }

  // Nobody is waiting for the work once the connection is gone, so the
  // engine ends at once instead of finishing it.
  void send(const Json& header, std::span<const std::uint8_t> body = {}) {
    if (auto sent = write_frame(fd_, header, body); !sent) end_broken(sent.error());
  }

  // Only cancel messages may arrive while a request runs; they are read
  // without waiting, between pages.
  void look_for_cancel() {
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) return;
    auto stream = reader_.receive();
    if (!stream) end_broken(stream.error());
    while (true) {
      auto frame = reader_.take();
      if (!frame) end_broken(frame.error());
      if (!*frame) break;
      auto kind = frame_kind((*frame)->header);
      if (!kind || *kind != FrameKind::Cancel) {
        end_broken("expected nothing but a cancel while working");
      }
      if (auto id = frame_id((*frame)->header); id && *id == current_) cancel_.request_stop();
    }
    if (*stream == Stream::Closed) end_broken("the app closed the connection");
  }

  int fd_;
  FrameReader reader_;
  RequestId current_ = 0;
  std::stop_source cancel_;
};

// Everything the engine would load later is loaded now, while it can still
// open files: the recogniser's module and the libraries it brings (its
// models stay in their folder, which the sandbox lets it read), the time
// zone. PDFium's fonts are read from their folders when first drawn.
void load_ahead() {
  [[maybe_unused]] auto version = ocr::recognizer_version();
  ::tzset();
}

SandboxLayers enter_own_sandbox() {
  // The app warned at its start.
  if (sandbox_switched_off()) {
    SandboxLayers none;
    none.switched_off = true;
    return none;
  }
  load_ahead();
  const char* scratch = std::getenv(kScratchVariable);
  return enter_sandbox(engine_sandbox_plan(scratch != nullptr ? scratch : ""));
}

}  // namespace

int run_engine() {
  // Tesseract's OpenMP threads are several times slower than one thread on
  // a small machine whose cores the engines already share.
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::fcntl(kEngineSocketFd, F_GETFD) < 0) {
    std::fprintf(stderr, "quillmarch engine: no connection to the app on descriptor %d\n",
                 kEngineSocketFd);
    return kConnectionBroken;
  }
  // Whatever else the app's libraries left open is not the engine's.
  ::close_range(kEngineSocketFd + 1, ~0U, 0);

  auto bound = pdf::init_pdfium();
  Json handshake = handshake_header(bound);
  if (bound) handshake["sandbox"] = to_json(enter_own_sandbox());
  if (auto sent = write_frame(kEngineSocketFd, handshake); !sent) {
    end_broken(sent.error());
  }
  if (!bound) return kNoEngineLibrary;
  return Session(kEngineSocketFd).serve();
}

}  // namespace qm::engine
