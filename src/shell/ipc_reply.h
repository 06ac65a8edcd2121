#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "commands/dispatcher.h"

namespace qm::shell {

// One call from the page awaiting its answer. It keeps the request alive
// until answered; answering happens on the main thread only.
class IpcReply {
 public:
  explicit IpcReply(WebKitURISchemeRequest* request);
  ~IpcReply();
  IpcReply(const IpcReply&) = delete;
  IpcReply& operator=(const IpcReply&) = delete;

  void json(const Json& value);
  void json_text(std::string text);
  void jpeg(const commands::Bytes& bytes);
  // The call's rejection: the message as a JSON string.
  void error(std::string_view message);
  // Answers with whatever a command answered.
  void answer(const commands::Answer& answer);

 private:
  void finish(int status, const char* content_type, GBytes* body);

  WebKitURISchemeRequest* request_;
  bool finished_ = false;
};

}  // namespace qm::shell
