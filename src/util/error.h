#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/json.h"
#include "util/result.h"
#include "wire/contract.h"

namespace qm {

// What went wrong, in the words the page branches on (wire/contract.json).
using ErrorKind = wire::ErrorKind;

// A failure meant for the user: its kind, its message, and where it
// happened when that is known. The page acts on the kind and the document
// (a cancel is no failure; a changed or unreadable source marks its row)
// and shows the message as it is.
struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string message;
  std::optional<std::uint32_t> doc{};   // the document's place in the job
  std::string path{};                   // the file it is about
  std::optional<std::uint16_t> page{};  // zero-based

  Error() = default;
  // A message whose kind nobody named: most failures deep in the program,
  // which reach the user as their text alone.
  Error(std::string text) : message(std::move(text)) {}  // NOLINT: implicit on purpose
  Error(const char* text) : message(text) {}             // NOLINT: implicit on purpose
  Error(ErrorKind of, std::string text) : kind(of), message(std::move(text)) {}

  bool is(ErrorKind of) const { return kind == of; }

  // The message is what a person reads of it.
  friend bool operator==(const Error& error, std::string_view text) {
    return error.message == text;
  }
};

// The message, as it would be shown.
std::ostream& operator<<(std::ostream& out, const Error& error);

// The failure as a failed call answers it: {kind, message, doc?, path?, page?}.
Json to_json(const Error& error);

// A value or the failure that kept it from being made.
template <typename T>
using Outcome = std::expected<T, Error>;

// The kind a name of wire/contract.json stands for.
inline std::optional<ErrorKind> error_kind_named(std::string_view name) {
  for (std::size_t i = 0; i < wire::kErrorKinds.size(); ++i) {
    if (wire::kErrorKinds[i] == name) return static_cast<ErrorKind>(i);
  }
  return std::nullopt;
}

inline std::unexpected<Error> failure(ErrorKind kind, std::string message) {
  return std::unexpected(Error(kind, std::move(message)));
}

inline std::unexpected<Error> failure(Error error) {
  return std::unexpected(std::move(error));
}

}  // namespace qm

// Evaluates an Outcome (or Result): its value when it has one, otherwise
// returns its error from the enclosing function, so that "pass the failure
// on" is one line.
#define QM_TRY(expression)                                                          \
  ({                                                                                \
    auto&& qm_try_outcome = (expression);                                           \
    if (!qm_try_outcome) return std::unexpected(std::move(qm_try_outcome).error()); \
    std::move(qm_try_outcome).value();                                              \
  })
