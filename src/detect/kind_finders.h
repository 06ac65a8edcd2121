#pragma once

#include "detect/span_finders.h"

namespace qm::detect {

// One finder per kind of personal data; each is built once, when the
// detector table is.

// SSNs with dashes, spaces or dots, nine bare digits after an SSN or TIN
// label, and ITINs.
Finder taxpayer_id_finder();
Finder email_finder();
Finder phone_finder();
// Loads the numbering plans and the library's own expressions.
void prepare_phone_numbers();
Finder card_finder();
// IBANs wherever they stand, and numbers after an account or routing label.
Finder account_finder();
Finder employer_id_finder();
// Dates after a birth label: the date only, without the label.
Finder date_of_birth_finder();
Finder date_finder();
// Street addresses with their unit and city line, PO boxes, military
// addresses, and the common European "street number, postcode city".
Finder address_finder();
// IPv4 and IPv6 addresses.
Finder ip_finder();
// Driver's licence and passport numbers after their labels.
Finder id_number_finder();

}  // namespace qm::detect
