#pragma once

#include <filesystem>
#include <stop_token>

#include "engine/engine_ops.h"
#include "engine/engine_pool.h"
#include "produce/job.h"
#include "state/records.h"

// Load files for review platforms read every produced PDF, so an engine
// writes them; the app asks one for them once the production's files are
// written and checked.
namespace qm::engine {

// {job, folder, report} → writes the job's load files into the production
// folder from the PDFs the report lists (see produce/load_files.h); answers
// where they are, or null when the job asks for none. Progress after every
// page read.
Result<OpOutput> run_write_load_files(const OpInput& input, OpContext& context);

// With the job's load files on, has an engine of the pool write them and
// notes them in the report; with them off does nothing. `job_value` is the
// job as the request carried it.
Result<void> add_load_files_on_engine(EnginePool& pool, const Json& job_value,
                                      const produce::Job& job, const std::filesystem::path& folder,
                                      state::Report& report, std::stop_token stop);

}  // namespace qm::engine
