#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"
#include "wire/contract.h"

// The reasons a redaction, a withheld document or a page withheld in full
// is given: the built-in sets of the wire contract and the user's own codes,
// which a job carries beside them.
namespace qm::produce {

struct Reason {
  std::string code;
  std::string description;
  // Whether the code puts the document that uses it on the privilege log.
  bool privilege = false;
};

inline constexpr std::size_t kReasonCodeLimit = wire::kReasonCodeLimit;
inline constexpr std::size_t kReasonDescriptionLimit = wire::kReasonDescriptionLimit;

// The reason with exactly this code, built-in first, then the user's own.
std::optional<Reason> find_reason(std::span<const Reason> own, std::string_view code);

// Checks the user's own codes: each a code of 1 to kReasonCodeLimit
// characters without surrounding spaces, a description within
// kReasonDescriptionLimit characters, no NUL, and no code given twice or
// already built in. The error names the code.
Result<void> check_own_reasons(std::span<const Reason> own);

}  // namespace qm::produce
