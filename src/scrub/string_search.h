#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scrub/scrub.h"
#include "util/result.h"

namespace qm::scrub {

// Every object of a PDF that holds one of `needles` (non-empty byte
// strings), as stored or decoded: string objects, and the data of every
// stream, page contents and form XObjects among them, decoded where its
// filters allow. Pictures and font programs are passed by: their bytes are
// binary, and a word turns up in them by chance. Each object is reported
// once, with the first needle found in it.
Result<std::vector<Finding>> find_strings_anywhere(std::string_view pdf,
                                                   std::span<const std::string> needles);

}  // namespace qm::scrub
