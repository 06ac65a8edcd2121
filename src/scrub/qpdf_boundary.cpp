/*
 * Sets up the two ways of reading a PDF, strict from memory and repairing from a path, and words
 * the failures.
 */
#include "scrub/qpdf_boundary.h"

#include <cstdio>
#include <stdexcept>

#include "pdf/source_file.h"

namespace qm::scrub {

std::string failure_message(std::string_view action, std::string_view reason) {
  std::string message = "Could not ";
  message += action;
  message += " (";
  message += reason.empty() ? std::string_view("unknown error") : reason;
  message += ").";
  return message;
}

void read_strictly(QPDF& pdf, std::string_view bytes) {
  // Both settings must come before the read, which is when they take effect.
  pdf.setSuppressWarnings(true);
  pdf.setAttemptRecovery(false);
  pdf.processMemoryFile("PDF", bytes.data(), bytes.size());
}

void read_leniently(QPDF& pdf, const std::string& path) {
  pdf.setSuppressWarnings(true);
  // Opened as every source is, so that an engine reads the descriptor the
  // app handed it.
  auto file = pdf::open_source_file(path);
  if (!file) throw std::runtime_error(file.error());
  std::FILE* stream = ::fdopen(file->get(), "rb");
  if (stream == nullptr) throw std::runtime_error("cannot read " + path);
  // From here the stream owns the descriptor. Released only after fdopen succeeds, it is closed
  // once either way: by `file` on failure, by the stream otherwise.
  file->release();
  pdf.processFile(path.c_str(), stream, /*close_file=*/true);
}

}  // namespace qm::scrub
