#pragma once

#include <string>
#include <vector>

namespace qm::app {

// `quillmarch call <command> [json-args] [--out FILE]`: runs one command
// through the dispatcher without a window. Prints the JSON result on
// standard output (or writes raw bytes there, or to FILE), events as JSON
// lines on standard error, and answers the process exit code: 0, or 1 with
// the message on standard error for every failure.
int run_call(const std::vector<std::string>& arguments);

}  // namespace qm::app
