#pragma once

#include <string_view>

namespace qm::detect {

// Social security numbers: area not 000, 666 or 900 and above, group not 00,
// and with exactly nine digits a serial other than 0000. Only ASCII digits
// count; a span with fewer than five of them is refused.
bool ssn_check(std::string_view text);

// Individual taxpayer identification numbers: nine ASCII digits, area 900
// to 999 and the group in one of the ranges the IRS issues (50-65, 70-88,
// 90-92, 94-99).
bool itin_check(std::string_view text);

// Card numbers: 13 to 19 ASCII digits passing the Luhn checksum.
bool card_check(std::string_view text);

// International bank account numbers, spaces allowed, either case: a known
// country, that country's registered length, and the ISO 13616 mod-97
// checksum.
bool iban_check(std::string_view text);

// The number of characters of an IBAN of the country (two capital
// letters), or 0 for a country without IBANs.
int iban_length(std::string_view country);

}  // namespace qm::detect
