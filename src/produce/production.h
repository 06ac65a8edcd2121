#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "produce/job.h"
#include "produce/runner.h"
#include "state/records.h"
#include "util/error.h"

namespace qm::produce {

using ProgressSink = std::function<void(const ProgressEvent& event)>;

// Produces the job into a new "Production {date time}" folder inside its
// out_dir, with the runner's steps (production_steps.h): one step plans
// it (counts the sources and names the files), then the folder is made and
// each document's batches of pages are built side by side, each into a
// scratch file beside the produced ones; once a document's batches are
// built, one step joins them in order into the produced file. The logs
// follow, then the check of every file, shared out in parts, and the load
// files when the job asks for them.
//
// Everything that can be known before the first page is checked before the
// folder is made. The folder holds INCOMPLETE.txt until the work succeeds,
// and every file in it appears complete or not at all. `progress` hears of
// every finished page, counted over the whole production, from whichever
// thread runs the step. A stop request ends the work with kCancelledMessage;
// a failure anywhere ends it with that failure's message (naming its file
// and page), and the folder keeps INCOMPLETE.txt saying why. Failures of
// one document name it by its place in the job and its path. The job must
// name its output folder. `started` names the folder and dates the report.
Outcome<state::Report> produce_job(
    Runner& runner, const Job& job, const ProgressSink& progress, std::stop_token stop = {},
    std::chrono::system_clock::time_point started = std::chrono::system_clock::now());

}  // namespace qm::produce
