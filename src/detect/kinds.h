#pragma once

#include <array>
#include <string_view>

namespace qm::detect {

// The kinds the scan can look for, in the order the page offers them: the
// nine kinds of personal data, people's names, then text that earlier
// redactions only covered up.
inline constexpr std::array<std::string_view, 11> kKinds = {
    "ssn", "email", "phone", "card", "account", "ein", "dob", "date", "address", "name", "covered"};

}  // namespace qm::detect
