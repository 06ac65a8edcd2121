#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "commands/dispatcher.h"
#include "shell/ipc_reply.h"
#include "shell/native_services.h"

namespace qm::shell {

// Serves the ipc scheme: POST ipc://localhost/<command> runs a backend
// command, POST ipc://localhost/native/<service> a native service. Only the
// application's own page in its own web view may call. The bridge must
// outlive the web view, whose context calls it.
class IpcBridge {
 public:
  IpcBridge(commands::Dispatcher& dispatcher, commands::CommandContext context,
            NativeServices& native);

  // The web view whose page may call; set once it exists.
  void trust(WebKitWebView* view) { view_ = view; }

  // The scheme handler; `self` is the bridge.
  static void handle(WebKitURISchemeRequest* request, gpointer self);

  // While the window closes, calls are refused. Main thread only.
  void refuse_calls() { refusing_ = true; }

  // Commands called and not yet answered. Main thread only.
  int calls_running() const { return *unanswered_; }

 private:
  void serve(const std::shared_ptr<IpcReply>& reply, WebKitURISchemeRequest* request);
  bool from_our_page(WebKitURISchemeRequest* request) const;
  void run_command(std::string_view name, const Json& args, std::shared_ptr<IpcReply> reply);

  commands::Dispatcher& dispatcher_;
  commands::CommandContext context_;
  NativeServices& native_;
  WebKitWebView* view_ = nullptr;
  bool refusing_ = false;
  // Shared with the answers on their way to the main thread.
  std::shared_ptr<int> unanswered_ = std::make_shared<int>(0);
};

}  // namespace qm::shell
