#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/json.h"

namespace qm::testing {

// A production job in the page's form over the files, Bates numbering on,
// with a box over the top of every page of the first `redacted_pages`.
Json redacted_job(const std::vector<std::string>& paths, const std::filesystem::path& out_dir,
                  int redacted_pages, int dpi);

// The names in a folder; none when it does not exist.
std::vector<std::string> names_in(const std::filesystem::path& folder);

}  // namespace qm::testing
