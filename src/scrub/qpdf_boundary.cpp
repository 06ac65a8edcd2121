#include "scrub/qpdf_boundary.h"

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
  pdf.setSuppressWarnings(true);
  pdf.setAttemptRecovery(false);
  pdf.processMemoryFile("PDF", bytes.data(), bytes.size());
}

void read_leniently(QPDF& pdf, const std::string& path) {
  pdf.setSuppressWarnings(true);
  pdf.processFile(path.c_str());
}

}  // namespace qm::scrub
