#pragma once

#include <string_view>

#include "util/result.h"

namespace qm::ocr {

// Whether the name can be a model name: letters, digits and underscores,
// several models joined by "+", as the recogniser takes them. Anything else
// is refused before it reaches the recogniser or a cache file name.
bool valid_language(std::string_view language);

// The same, failing with the message the user reads.
Result<void> check_language(std::string_view language);

}  // namespace qm::ocr
