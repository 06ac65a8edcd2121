#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "commands/dispatcher.h"
#include "shell/ipc_reply.h"
#include "shell/native_services.h"

namespace qm::shell {

// Serves the ipc scheme: POST ipc://localhost/<command> runs a backend
// command, POST ipc://localhost/native/<service> a native service. Only the
// application's own page in its own web view may call.
class IpcBridge {
 public:
  IpcBridge(commands::Dispatcher& dispatcher, commands::CommandContext context,
            NativeServices& native);

  // The web view whose page may call; set once it exists.
  void trust(WebKitWebView* view) { view_ = view; }

  // The scheme handler; `self` is the bridge.
  static void handle(WebKitURISchemeRequest* request, gpointer self);

 private:
  void serve(std::unique_ptr<IpcReply> reply, WebKitURISchemeRequest* request);
  bool from_our_page(WebKitURISchemeRequest* request) const;

  commands::Dispatcher& dispatcher_;
  commands::CommandContext context_;
  NativeServices& native_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace qm::shell
