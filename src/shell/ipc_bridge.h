#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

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

  // Which calls are served. While the window closes, the page may still
  // save its review; after that, every call is refused. Main thread only.
  enum class Admitting { All, ReviewSaves, None };
  void admit(Admitting which) { admitting_ = which; }

  // Commands called and not yet answered, all of them or those called
  // `command`. Main thread only.
  int calls_running() const;
  int calls_running(std::string_view command) const;

 private:
  void serve(const std::shared_ptr<IpcReply>& reply, WebKitURISchemeRequest* request);
  bool from_our_page(WebKitURISchemeRequest* request) const;
  bool admits(std::string_view name) const;
  void run_command(std::string_view name, const Json& args, std::shared_ptr<IpcReply> reply);

  commands::Dispatcher& dispatcher_;
  commands::CommandContext context_;
  NativeServices& native_;
  WebKitWebView* view_ = nullptr;
  Admitting admitting_ = Admitting::All;
  // Unanswered calls by command name, shared with the answers on their way
  // to the main thread.
  using Running = std::map<std::string, int, std::less<>>;
  std::shared_ptr<Running> unanswered_ = std::make_shared<Running>();
};

}  // namespace qm::shell
