#pragma once

#include <string>

#include "util/result.h"

namespace qm::shell {

// Opens a folder or document with the desktop's default application.
Result<void> open_with_default_application(const std::string& path);

// The folder that shows `path`: the path itself when it is a folder, the
// folder holding it when it is a file. Anything else, or nothing at that
// path, is an error: what gets opened is always an existing folder.
Result<std::string> folder_showing(const std::string& path);

// Shows the file or folder selected in the file manager, or, when no file
// manager offers that, opens the folder that shows it.
Result<void> reveal_in_file_manager(const std::string& path);

}  // namespace qm::shell
