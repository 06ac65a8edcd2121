#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "util/json.h"

namespace qm {

// Where a piece of PDF work is: the document's file name and a 1-based page.
struct WorkPlace {
  std::string file;
  std::uint32_t page = 1;
};

// What a piece of PDF work sees of whoever runs it: an engine process
// serving the app, or the app itself in a test.
class WorkContext {
 public:
  virtual ~WorkContext() = default;

  // Tells the caller where the work is now, after a page finished; `event`
  // is the work's own progress payload for the caller, when it has one.
  // Every call also counts as a sign of life for a watchdog.
  virtual void progress(const WorkPlace& place, const std::optional<Json>& event) = 0;

  // Requested when the caller drops the work, which checks it between pages.
  virtual std::stop_token stop_token() const = 0;
};

}  // namespace qm
