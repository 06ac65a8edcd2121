#pragma once

#include <string>
#include <string_view>

#include "state/records.h"
#include "util/result.h"

namespace qm::state {

// The output root the user chose, or the default: "Quillmarch" in the
// documents folder. The path's own bytes, for the file system; an answer
// that shows it passes it through valid_utf8.
std::string effective_output_root(const State& state);

// Creates the folder and its parents; a failure is ignored, since a
// production that writes there reports its own.
void create_folder_quietly(const std::string& folder);

// A folder productions may be made in: an absolute path without NUL
// characters. A relative one would depend on the folder the program was
// started from and put relative paths into reports. The error reads "the
// output folder must be an absolute path: {folder}".
Result<void> check_output_folder(std::string_view folder);

// Whether the folder can hold productions as the disk is now: it is a
// folder, or it can be made (nothing of that name, and no file on the way).
// A regular file or a device is refused at once, instead of at the next
// production: "the output folder is not a folder: {folder}".
Result<void> check_output_folder_on_disk(std::string_view folder);

}  // namespace qm::state
