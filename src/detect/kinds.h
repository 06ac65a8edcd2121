#pragma once

#include <array>
#include <string_view>

namespace qm::detect {

// The kinds the scan can look for, in the order the page offers them: the
// kinds of personal data, then text that earlier redactions only covered
// up.
inline constexpr std::array<std::string_view, 12> kKinds = {
    "ssn", "email", "phone",   "card", "account",   "ein",
    "dob", "date",  "address", "ip",   "id_number", "covered"};

}  // namespace qm::detect
