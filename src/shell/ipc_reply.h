#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "shell/callback_guard.h"

namespace qm::shell {

// One call from the page awaiting its answer. It keeps the request alive
// until answered; answering happens on the main thread only, while the web
// view that made the call still exists.
class IpcReply {
 public:
  explicit IpcReply(WebKitURISchemeRequest* request);
  ~IpcReply();
  IpcReply(const IpcReply&) = delete;
  IpcReply& operator=(const IpcReply&) = delete;

  void json(const Json& value);
  void json_text(std::string text);
  void jpeg(const commands::Bytes& bytes);
  // The call's rejection: the failure as a JSON object with its kind.
  void error(const Error& failure);
  // Answers with whatever a command answered.
  void answer(const commands::Answer& answer);

  bool finished() const { return finished_; }

 private:
  void finish(int status, const char* content_type, GBytes* body);

  WebKitURISchemeRequest* request_;
  bool finished_ = false;
};

// Runs the body of a callback that owes `reply` an answer. An unexpected
// failure becomes the call's error while the call is unanswered, so the page
// hears of it; afterwards it goes to standard error. Nothing escapes.
template <typename Body>
void guard_reply(IpcReply& reply, std::string_view what, Body&& body) noexcept {
  guard_callback(what, [&] {
    try {
      body();
    } catch (...) {
      if (reply.finished()) throw;
      reply.error(unexpected_failure(what, std::current_exception()));
    }
  });
}

}  // namespace qm::shell
