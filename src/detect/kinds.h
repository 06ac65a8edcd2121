#pragma once

#include <array>
#include <string_view>

namespace qm::detect {

// The kinds of personal data the scan can look for, in the order the page
// offers them.
inline constexpr std::array<std::string_view, 9> kKinds = {
    "ssn", "email", "phone", "card", "account", "ein", "dob", "date", "address"};

}  // namespace qm::detect
