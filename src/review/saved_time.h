#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qm::review {

// When a review was saved, as the file keeps it: UTC to the millisecond in
// the ISO 8601 form "2026-12-14T16:02:05.123Z", which any reader (the
// page's Date among them) turns into local time.
std::string saved_time_text(std::chrono::system_clock::time_point when);

// Whether the text has exactly that form.
bool is_saved_time(std::string_view text);

}  // namespace qm::review
