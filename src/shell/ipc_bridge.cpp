/*
 * Answers the page's calls on the ipc scheme. Each request gets a shared reply, passes the checks
 * on closing, origin, method, body and name in turn, and then goes to a native service or the
 * command dispatcher. Commands are counted from dispatch until their answer reaches the main
 * thread, so that closing code can ask what is still running. The count and the admission state
 * are used on the main thread, without a lock.
 */
#include "shell/ipc_bridge.h"

#include <exception>
#include <string>

#include "commands/review_commands.h"
#include "shell/app_config.h"
#include "shell/ipc_reply.h"
#include "shell/main_thread.h"

namespace qm::shell {
namespace {

constexpr gsize kMaxBodyBytes = 64 * 1024 * 1024;

// The whole request body; the page sends small JSON objects.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  g_autoptr(GInputStream) body = webkit_uri_scheme_request_get_http_body(request);
  std::string text;
  if (body == nullptr) return text;
  char chunk[16 * 1024];
  while (true) {
    gssize read = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr);
    if (read < 0) return std::nullopt;
    if (read == 0) return text;
    text.append(chunk, static_cast<std::size_t>(read));
    // Checked after each chunk is added, so the text passes the limit by at most one 16 KiB chunk
    // before the call is refused.
    if (text.size() > kMaxBodyBytes) return std::nullopt;
  }
}

constexpr std::string_view kClosing = "The window is closing.";

// One more (or one fewer) unanswered call of `name`; a name whose count is
// back to zero is dropped.
template <typename Running>
void count_call(Running& running, std::string_view name, int change) {
  // The map's transparent comparator finds a string_view directly; a string is built only when a
  // new name is added.
  auto at = running.find(name);
  if (at == running.end()) at = running.emplace(std::string(name), 0).first;
  at->second += change;
  if (at->second == 0) running.erase(at);
}

}  // namespace

IpcBridge::IpcBridge(commands::Dispatcher& dispatcher, commands::CommandContext context,
                     NativeServices& native)
    : dispatcher_(dispatcher), context_(std::move(context)), native_(native) {}

bool IpcBridge::from_our_page(WebKitURISchemeRequest* request) const {
  if (view_ == nullptr || webkit_uri_scheme_request_get_web_view(request) != view_) return false;
  const char* shown = webkit_web_view_get_uri(view_);
  if (shown == nullptr || !g_str_has_prefix(shown, (std::string(kPageOrigin) + "/").c_str())) {
    return false;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin == nullptr || std::string_view(origin) == kPageOrigin;
}

void IpcBridge::handle(WebKitURISchemeRequest* request, gpointer self) {
  guard_callback("A call from the page", [&] {
    // Made before anything else can fail, so guard_reply has somewhere to send the error. It is
    // shared because a command may answer after this function has returned.
    auto reply = std::make_shared<IpcReply>(request);
    guard_reply(*reply, "The call", [&] { static_cast<IpcBridge*>(self)->serve(reply, request); });
  });
}

int IpcBridge::calls_running() const {
  int total = 0;
  for (const auto& [name, count] : *unanswered_) total += count;
  return total;
}

int IpcBridge::calls_running(std::string_view command) const {
  auto at = unanswered_->find(command);
  return at == unanswered_->end() ? 0 : at->second;
}

bool IpcBridge::admits(std::string_view name) const {
  switch (admitting_) {
    case Admitting::All:
      return true;
    case Admitting::ReviewSaves:
      // Compares the name as called, with any "native/" prefix still on it.
      return name == commands::kSaveReviewCommand;
    case Admitting::None:
      return false;
  }
  return false;
}

void IpcBridge::serve(const std::shared_ptr<IpcReply>& reply, WebKitURISchemeRequest* request) {
  // Checked first: once the window closes, the view may be gone.
  if (admitting_ == Admitting::None) {
    reply->error(std::string(kClosing));
    return;
  }
  if (!from_our_page(request)) {
    reply->error("Calls are accepted only from Quillmarch's own page.");
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::string_view(method) != "POST") {
    reply->error("Calls must be POST requests.");
    return;
  }
  auto body = read_body(request);
  if (!body) {
    reply->error({ErrorKind::InvalidArgument, "The call's arguments could not be read."});
    return;
  }
  auto args = parse_arguments(*body);
  if (!args) {
    reply->error({ErrorKind::InvalidArgument, args.error()});
    return;
  }

  std::string path = webkit_uri_scheme_request_get_path(request);
  // For "/native/open" the name is "native/open", and the service called below is "open". The name
  // is a view into path, so it must not outlive this function.
  std::string_view name = std::string_view(path).substr(path.starts_with('/') ? 1 : 0);
  if (!admits(name)) {
    reply->error(std::string(kClosing));
    return;
  }
  if (name.starts_with("native/")) {
    native_.call(name.substr(7), *args, reply);
    return;
  }
  run_command(name, *args, reply);
}

void IpcBridge::run_command(std::string_view name, const Json& args,
                            std::shared_ptr<IpcReply> reply) {
  // Answers from workers come back on a worker thread; the reply is
  // finished on the main thread, and only then does the call stop counting.
  count_call(*unanswered_, name, +1);
  // The count goes up before dispatch because an answer given on the main thread may run its task
  // at once; counting afterwards would take the name to -1 first.
  try {
    // The answer holds its own share of the reply and the counts, and never touches the bridge
    // itself. The name is copied because the view points into the caller's string.
    dispatcher_.dispatch(name, args, context_,
                         [reply = std::move(reply), unanswered = unanswered_,
                          name = std::string(name)](commands::Answer answer) {
                           on_main_thread([reply, unanswered, name, answer = std::move(answer)] {
                             // Lowered before answering, so whatever the answer sets off no longer
                             // sees this call as running.
                             count_call(*unanswered, name, -1);
                             reply->answer(answer);
                           });
                         });
  } catch (...) {
    // Not handed over, so no answer will come for it.
    count_call(*unanswered_, name, -1);
    // Passed on to guard_reply in handle, which still holds the reply and makes this the call's
    // error.
    throw;
  }
}

}  // namespace qm::shell
