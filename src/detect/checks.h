#pragma once

#include <string_view>

namespace qm::detect {

// Social security numbers: area not 000, 666 or 900 and above, group not 00,
// and with exactly nine digits a serial other than 0000. Only ASCII digits
// count; a span with fewer than five of them is refused.
bool ssn_check(std::string_view text);

// Card numbers: 13 to 19 ASCII digits passing the Luhn checksum.
bool card_check(std::string_view text);

}  // namespace qm::detect
