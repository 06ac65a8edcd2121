/*
 * Writes a clock time as fixed-width UTC text and tests other text against the same layout,
 * character by character. The test looks at digits and separators, not at ranges, so a month of 99
 * passes.
 */
#include "review/saved_time.h"

#include <cstdio>
#include <ctime>

namespace qm::review {
namespace {

constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";

}  // namespace

std::string saved_time_text(std::chrono::system_clock::time_point when) {
  const auto since_epoch = when.time_since_epoch();
  // Rounding down, not towards zero, keeps the milliseconds between 0 and 999 before 1970 too:
  // half a second before the epoch is second -1 and 500 ms.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds);
  std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  ::gmtime_r(&whole, &utc);
  char text[96];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis.count()));
  return text;
}

bool is_saved_time(std::string_view text) {
  if (text.size() != kShape.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    bool digit = text[at] >= '0' && text[at] <= '9';
    if (kShape[at] == 'd' ? !digit : text[at] != kShape[at]) return false;
  }
  return true;
}

}  // namespace qm::review
