#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scrub/scrub.h"
#include "util/result.h"

namespace qm::scrub {

// Every object of a PDF that holds one of `needles` (non-empty byte
// strings) outside what its pages draw: string objects, and the data of
// every stream but the drawing ones (see drawing_streams), decoded where
// its filters allow. What the pages draw is read as text instead, by the
// checks of the pages. Each object is reported once, with the first needle
// found in it.
Result<std::vector<Finding>> find_strings_anywhere(std::string_view pdf,
                                                   std::span<const std::string> needles);

}  // namespace qm::scrub
