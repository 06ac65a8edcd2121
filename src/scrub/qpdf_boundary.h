#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "util/result.h"

namespace qm::scrub {

// "Could not {action} ({reason})."
std::string failure_message(std::string_view action, std::string_view reason);

// libqpdf reports every failure by throwing. Work done with it runs through
// here, so that nothing it throws leaves this module: a failure becomes the
// message for `action`.
template <typename T, typename Work>
Result<T> at_boundary(std::string_view action, Work&& work) {
  try {
    Result<T> result = std::forward<Work>(work)();
    if (!result) return fail(failure_message(action, result.error()));
    return result;
  } catch (const QPDFExc& error) {
    return fail(failure_message(action, error.getMessageDetail()));
  } catch (const std::exception& error) {
    return fail(failure_message(action, error.what()));
  } catch (...) {
    return fail(failure_message(action, "unknown error"));
  }
}

// Reads a PDF held in memory without repairing it: a damaged cross-reference
// table or object throws instead of being rebuilt by guesswork. Warnings are
// collected, not printed. `pdf` keeps pointing into `bytes`.
void read_strictly(QPDF& pdf, std::string_view bytes);

// Reads the PDF at `path`, repairing what can be repaired, without printing.
void read_leniently(QPDF& pdf, const std::string& path);

}  // namespace qm::scrub
