/*
 * Looks up reason codes and validates the ones a job brings itself, both against the built-in
 * table wire::kReasonCodes. The lookup tries that table first, so an own code repeating a built-in
 * one could never be found, and the check refuses it.
 */
#include "produce/reasons.h"

#include <algorithm>
#include <set>

#include "util/json.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

std::string quoted_code(std::string_view text) {
  // JSON quoting escapes control characters, so a NUL or line break in a bad code stays visible in
  // the error message.
  return to_compact(Json(valid_utf8(text)));
}

}  // namespace

std::optional<Reason> find_reason(std::span<const Reason> own, std::string_view code) {
  for (const wire::ReasonCode& known : wire::kReasonCodes) {
    if (known.code == code) {
      return Reason{std::string(known.code), std::string(known.description), known.privilege};
    }
  }
  for (const Reason& reason : own) {
    // The match is exact, so codes differing only in case are different codes.
    if (reason.code == code) return reason;
  }
  return std::nullopt;
}

Result<void> check_own_reasons(std::span<const Reason> own) {
  // Holds views into `own`, which outlives the set.
  std::set<std::string_view> seen;
  for (const Reason& reason : own) {
    std::string what = "reason code " + quoted_code(reason.code) + ": ";
    if (reason.code.find('\0') != std::string::npos ||
        reason.description.find('\0') != std::string::npos) {
      return fail(what + "contains a NUL character");
    }
    if (reason.code.empty() || trim_white_space(reason.code) != reason.code) {
      return fail(what + "expected a code without spaces around it");
    }
    if (character_count(reason.code) > kReasonCodeLimit) {
      return fail(what + "expected at most " + std::to_string(kReasonCodeLimit) + " characters");
    }
    if (character_count(reason.description) > kReasonDescriptionLimit) {
      return fail(what + "expected a description of at most " +
                  std::to_string(kReasonDescriptionLimit) + " characters");
    }
    bool built_in = std::ranges::any_of(wire::kReasonCodes, [&](const wire::ReasonCode& known) {
      return known.code == reason.code;
    });
    if (built_in) return fail(what + "is a built-in code already");
    // insert reports false in `second` when an earlier entry had the same code.
    if (!seen.insert(reason.code).second) return fail(what + "is given twice");
  }
  return {};
}

}  // namespace qm::produce
