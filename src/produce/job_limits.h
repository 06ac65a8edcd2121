#pragma once

#include <cstdint>

#include "produce/job.h"
#include "util/result.h"

namespace qm::produce {

// The limits the page keeps its numbering fields within. A job outside them
// did not come from the page, and is refused rather than produced in a way
// its preview never showed.
inline constexpr std::uint64_t kMinDigits = 1;
inline constexpr std::uint64_t kMaxDigits = 12;
inline constexpr float kMinStampSize = 6;
inline constexpr float kMaxStampSize = 24;
inline constexpr float kMinStampMargin = 4;
inline constexpr float kMaxStampMargin = 72;
inline constexpr const char* kStampPositions[] = {"tl", "tc", "tr", "bl", "bc", "br"};

// Checks every value the job carries: no text holds a NUL character (the
// system would cut a path or name there), the numbering settings lie within
// the limits above, and fingerprints are 64 lower-case hexadecimal digits.
// The error names the record and the member, e.g.
// "bates `digits`: expected 1 to 12, found 40".
Result<void> check_job(const Job& job);

// Checks that numbering `total_pages` pages from "start" on stays within
// unsigned 64-bit numbers; run once the pages are counted.
Result<void> check_numbering(const Bates& bates, std::uint64_t total_pages);

}  // namespace qm::produce
