#pragma once

#include <string>

#include "util/result.h"

namespace qm::shell {

// Opens a folder or document with the desktop's default application.
Result<void> open_with_default_application(const std::string& path);

// Shows the file selected in the file manager, or opens its folder when the
// file manager cannot select it.
Result<void> reveal_in_file_manager(const std::string& path);

}  // namespace qm::shell
