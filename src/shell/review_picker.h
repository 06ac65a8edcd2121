#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/ipc_reply.h"
#include "util/json.h"

namespace qm::shell {

// What the review picker is for: a review file to open, or the file to save
// the review as.
enum class ReviewPurpose { Open, Save };

// The purpose `{"purpose": "open" | "save"}` names; nothing for anything else.
std::optional<ReviewPurpose> review_purpose(const Json& args);

// The file a review chosen to be saved as `chosen` is written to: the name
// as given when it ends in the review extension (in any case), else with
// the extension added.
std::string review_save_path(std::string chosen);

// Shows the desktop's file chooser for review files and answers `reply`
// with the path chosen, or null when the user cancels. Saving asks before
// replacing a file, also one whose name only the added extension made.
// The chooser opens in `last_folder`, which it updates when a file is chosen.
void pick_review_file(GtkWindow* window, ReviewPurpose purpose,
                      std::shared_ptr<std::string> last_folder, std::shared_ptr<IpcReply> reply);

}  // namespace qm::shell
