#pragma once

#include <string>

#include "state/records.h"

namespace qm::state {

// The output root the user chose, or the default: "Quillmarch" in the
// documents folder.
std::string effective_output_root(const State& state);

// Creates the folder and its parents; a failure is ignored, since a
// production that writes there reports its own.
void create_folder_quietly(const std::string& folder);

}  // namespace qm::state
