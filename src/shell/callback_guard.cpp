/*
 * Turns a caught exception into one line of text, returned to the caller or written to standard
 * error. Both ways share the same message, and the writing one falls back to a fixed line when
 * building it throws.
 */
#include "shell/callback_guard.h"

#include <cstdio>
#include <new>

#include "util/unicode.h"

namespace qm::shell {
namespace {

// Rethrowing is how the exception's type is recovered from the pointer, which must not be null.
std::string reason(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return valid_utf8(error.what());
  } catch (...) {
    return "an unknown exception";
  }
}

}  // namespace

std::string unexpected_failure(std::string_view what, std::exception_ptr failure) {
  return std::string(what) + " failed unexpectedly: " + reason(failure);
}

void report_unexpected_failure(std::string_view what, std::exception_ptr failure) noexcept {
  try {
    std::string line = "Quillmarch: " + unexpected_failure(what, failure) + "\n";
    std::fputs(line.c_str(), stderr);
  } catch (...) {
    // Out of memory while describing it: the short form needs none.
    std::fputs("Quillmarch: a callback failed unexpectedly\n", stderr);
  }
}

}  // namespace qm::shell
