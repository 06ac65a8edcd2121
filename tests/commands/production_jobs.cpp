/*
 * Builds the JSON job a production test sends and lists the files in a folder, so that a test can
 * compare them by name.
 */
#include "commands/production_jobs.h"

#include <algorithm>

namespace qm::testing {

Json redacted_job(const std::vector<std::string>& paths, const std::filesystem::path& out_dir,
                  int redacted_pages, int dpi) {
  Json docs = Json::array();
  for (const auto& path : paths) {
    Json redactions = Json::array();
    for (int page = 0; page < redacted_pages; ++page) {
      // Pages count from 0, so `redacted_pages` of 2 gives pages 0 and 1; every document gets the
      // same list, whatever its real length.
      redactions.push_back(
          {{"page", page},
           {"rects", Json::array({{{"x", 0.1}, {"y", 0.05}, {"w", 0.5}, {"h", 0.1}}})},
           {"label", "PII"}});
    }
    docs.push_back({{"path", path}, {"redactions", std::move(redactions)}});
  }
  return {{"docs", std::move(docs)},
          {"bates", Json::array({true, "QM", 1, 6, "", "br", 10, 18})},
          {"out_dir", out_dir.string()},
          {"name_by_bates", true},
          {"dpi", dpi}};
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code overloads a missing folder sets `error` instead of throwing, and the loop
  // ends before its first step.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  // Directory order is unspecified; sorting lets callers compare whole lists.
  std::ranges::sort(names);
  return names;
}

}  // namespace qm::testing
