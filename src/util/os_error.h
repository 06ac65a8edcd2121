#pragma once

#include <string>

namespace qm {

// The operating system's text for an error number with the number itself,
// e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace qm
