#pragma once

#include <cstdint>

#include "produce/job.h"
#include "util/result.h"
#include "wire/contract.h"

namespace qm::produce {

// The limits the page keeps its numbering fields within. A job outside them
// did not come from the page, and is refused rather than produced in a way
// its preview never showed. The page holds its fields to the same rules.
inline constexpr std::uint64_t kMinDigits = wire::kBatesDigits.min;
inline constexpr std::uint64_t kMaxDigits = wire::kBatesDigits.max;
inline constexpr float kMinStampSize = wire::kBatesSize.min;
inline constexpr float kMaxStampSize = wire::kBatesSize.max;
inline constexpr float kMinStampMargin = wire::kBatesMargin.min;
inline constexpr float kMaxStampMargin = wire::kBatesMargin.max;
inline constexpr const auto& kStampPositions = wire::kStampPositions;

// Checks every value the job carries: no text holds a NUL character (the
// system would cut a path or name there), the stamped texts (prefix, suffix,
// legend) hold no control character, the numbering settings lie within
// the limits above, and fingerprints are 64 lower-case hexadecimal digits.
// The error names the record and the member, e.g.
// "bates `digits`: expected 1 to 12, found 40".
Result<void> check_job(const Job& job);

// Checks that numbering `total_pages` pages from "start" on stays within
// unsigned 64-bit numbers; run once the pages are counted.
Result<void> check_numbering(const Bates& bates, std::uint64_t total_pages);

}  // namespace qm::produce
