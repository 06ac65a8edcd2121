#pragma once

#include "wire/contract.h"

namespace qm::detect {

// The kinds the scan can look for, in the order the page offers them: the
// kinds of personal data, then text that earlier redactions only covered
// up and text the file holds but the page does not show. The page names
// them from the same list.
inline constexpr const auto& kKinds = wire::kScanKindNames;

}  // namespace qm::detect
