#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc_reply.h"
#include "util/json.h"

namespace qm::shell {

// What the page asks of the desktop itself: file, folder and review pickers,
// opening and revealing files, and the PDFs the program was started with.
class NativeServices {
 public:
  NativeServices(GtkWindow* window, std::vector<std::string> launch_files)
      : window_(window), launch_files_(std::move(launch_files)) {}

  // Runs `service`; the reply is answered now or when a dialog closes.
  void call(std::string_view service, const Json& args, std::shared_ptr<IpcReply> reply);

  // More files to open. Until the page has asked for its launch files these
  // join them, and the answer is empty; once it has, they are answered
  // back, for the page to be told some other way.
  std::optional<std::vector<std::string>> add_launch_files(std::vector<std::string> paths);

 private:
  void pick(GtkFileChooserAction action, std::shared_ptr<IpcReply> reply);

  GtkWindow* window_;
  std::vector<std::string> launch_files_;
  bool launch_files_taken_ = false;
  // Shared with pickers still open, which may answer after the window went.
  std::shared_ptr<std::string> last_folder_ = std::make_shared<std::string>();
};

// Whether the opener may hand `path` to the desktop: folders, PDF and CSV
// files only, so nothing the system would execute is ever launched.
bool may_open(const std::string& path);

}  // namespace qm::shell
