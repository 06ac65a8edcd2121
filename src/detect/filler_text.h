#pragma once

#include <string_view>

namespace qm::detect {

// Whether text found under a redaction box says nothing of what was there:
// blanks, runs of X, and the words redaction tools print into their boxes
// ("REDACTED", "Confidential", "(b)(6)"). Such a box hides nothing, so it
// is no finding.
bool is_filler_text(std::string_view text);

}  // namespace qm::detect
