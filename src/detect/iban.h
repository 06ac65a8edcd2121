#pragma once

#include <string_view>
#include <vector>

#include "detect/regex.h"
#include "util/result.h"

namespace qm::detect {

// IBANs are recognised by their own structure, so they need no label: the
// checksum and the registered length keep out everything else. Each is
// found whole, in either case, with or without the spaces of its groups.
Result<void> find_ibans(std::string_view text, MatchScratch& scratch, std::vector<Span>& spans);

// Whether the span lies inside an IBAN of the text, as the digits of its
// groups can look like a card number.
bool inside_iban(std::string_view text, Span span);

}  // namespace qm::detect
