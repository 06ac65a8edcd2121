#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "produce/job.h"
#include "state/records.h"
#include "util/result.h"

namespace qm::produce {

using ProgressSink = std::function<void(const ProgressEvent&)>;

// Produces the job into a new "Production {date time}" folder inside its
// out_dir: one PDF per document, then the production and redaction logs.
// Sends one progress event per finished page.
//
// Everything that can be known before the first page is checked before the
// folder is made: the job's limits, every source's bytes against the
// fingerprint the job carries, the Bates numbers, the names' lengths. The
// folder holds INCOMPLETE.txt until the work succeeds, and every file in it
// appears complete or not at all. Every failure ends the work at once with
// its message and leaves what was written on disk; so does a stop request,
// at the next page, with "The production was cancelled.".
// `started` names the folder and dates the report.
Result<state::Report> run_production(
    const Job& job, const ProgressSink& progress, std::stop_token stop = {},
    std::chrono::system_clock::time_point started = std::chrono::system_clock::now());

}  // namespace qm::produce
