#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "produce/job.h"
#include "state/records.h"
#include "util/result.h"

namespace qm::produce {

using ProgressSink = std::function<void(const ProgressEvent&)>;

// Seams through which tests damage a production's files, to see its
// verification catch each fault. A real production passes none.
struct FaultInjection {
  // Changes a produced file's bytes before they are fingerprinted and written.
  std::function<void(std::string& bytes)> before_fingerprint{};
  // Changes a produced file on the disk once it is written.
  std::function<void(const std::filesystem::path& file)> after_write{};
};

// Produces the job into a new "Production {date time}" folder inside its
// out_dir: one PDF per document, then the production and redaction logs.
// Sends one progress event per finished page. Then every PDF is read back
// from the disk and checked (see verify_production), and the verification
// log written; a failed check fails the production.
//
// Everything that can be known before the first page is checked before the
// folder is made: the job's limits, every source's bytes against the
// fingerprint the job carries, the Bates numbers, the names' lengths. The
// folder holds INCOMPLETE.txt until the work succeeds, and every file in it
// appears complete or not at all. Every failure ends the work at once with
// its message and leaves what was written on disk, with the message in
// INCOMPLETE.txt; so does a stop request, at the next page, with "The
// production was cancelled.". `started` names the folder and dates the
// report. `alive` is called for each page checked once every page is made,
// when no progress event comes: a sign of life for whoever watches the work.
Result<state::Report> run_production(
    const Job& job, const ProgressSink& progress, std::stop_token stop = {},
    std::chrono::system_clock::time_point started = std::chrono::system_clock::now(),
    const FaultInjection& faults = {}, const std::function<void()>& alive = {});

}  // namespace qm::produce
