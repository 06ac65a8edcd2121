#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>

#include "produce/job.h"
#include "state/records.h"
#include "util/result.h"

// The load files for review platforms a production writes beside its PDFs
// when the job asks for them: DATA/{volume}.dat, DATA/{volume}.opt and
// TEXT/{first Bates label}.txt for every document, the volume being the
// production folder's name.
namespace qm::produce {

inline constexpr const char* kLoadFilesNeedBates =
    "Load files need Bates numbers: turn on Bates numbering, or turn load files off.";

// Checks, before anything is made, that the job's load files can be
// written: numbering is on, and the OPT, which cannot quote, can hold every
// first label and every produced file's name: no comma or line break in
// the Bates prefix or suffix, nor in a source's name when files are named
// after their sources. Always passes with load files off.
Result<void> check_load_files(const Job& job);

// With the job's load files on, writes them into the production folder,
// each file complete or not at all, and notes them in the report; with
// them off does nothing. Each document's text is what the engine reads
// from its produced PDF on the disk, a form feed between pages, so text a
// redaction removed is absent and a searchable scan's reading is there.
// `page_read` is told of every page read, a sign of life through a long
// production. A stop request ends the work before the next document with
// kCancelledMessage. The error names the file that could not be read or
// written.
Result<void> add_load_files(const Job& job, const std::filesystem::path& folder,
                            state::Report& report, std::stop_token stop = {},
                            const std::function<void()>& page_read = {});

}  // namespace qm::produce
