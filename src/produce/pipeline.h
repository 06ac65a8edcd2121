#pragma once

#include <chrono>
#include <functional>

#include "produce/job.h"
#include "state/records.h"
#include "util/result.h"

namespace qm::produce {

using ProgressSink = std::function<void(const ProgressEvent&)>;

// Produces the job into a new "Production {date time}" folder inside its
// out_dir: one PDF per document, then the production and redaction logs.
// Sends one progress event per finished page. Every failure ends the work at
// once with its message and leaves what was written on disk.
// `started` names the folder and dates the report.
Result<state::Report> run_production(
    const Job& job, const ProgressSink& progress,
    std::chrono::system_clock::time_point started = std::chrono::system_clock::now());

}  // namespace qm::produce
