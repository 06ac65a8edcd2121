#pragma once

#include <expected>
#include <string>

namespace qm {

// Every fallible operation answers a value or one message meant for the user.
template <typename T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

}  // namespace qm
