#include "util/file_gate.h"

#include <atomic>

namespace qm {
namespace {

// An engine serves one request at a time, so one gate serves the process.
std::atomic<FileGate*> current{nullptr};

}  // namespace

FileGate* file_gate() {
  return current.load();
}

FileGateScope::FileGateScope(FileGate& gate) : previous_(current.exchange(&gate)) {}

FileGateScope::~FileGateScope() {
  current.store(previous_);
}

}  // namespace qm
