#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace qm::shell {

// "{what} failed unexpectedly: {reason}", the reason taken from the exception.
std::string unexpected_failure(std::string_view what, std::exception_ptr failure);

// Writes an unexpected failure to standard error; never throws.
void report_unexpected_failure(std::string_view what, std::exception_ptr failure) noexcept;

// Runs the body of a function that GTK, GLib or WebKit calls. An exception
// unwinding into their C frames would end the whole program, so it stops
// here: it is reported on standard error and the callback answers its
// result type's zero value (FALSE, nullptr), which to GTK means "not
// handled". Callbacks that owe the page an answer give it the failure
// instead (see guard_reply).
template <typename Body>
auto guard_callback(std::string_view what, Body&& body) noexcept -> std::invoke_result_t<Body&> {
  try {
    return body();
  } catch (...) {
    report_unexpected_failure(what, std::current_exception());
  }
  if constexpr (!std::is_void_v<std::invoke_result_t<Body&>>) return {};
}

}  // namespace qm::shell
