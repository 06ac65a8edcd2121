/*
 * Finds, and on request deletes, the one folder that a cancelled production left in an output
 * directory. before_start records the names already there and the current minute, so it has to run
 * before the production starts. Afterwards made_folder lists the directory again and keeps new,
 * well-named folders that still hold the incomplete marker, and remove_made_folder deletes the
 * result. When the evidence doesn't point to exactly one folder, nothing is deleted.
 */
#include "commands/cancelled_production.h"

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "produce/incomplete_marker.h"
#include "produce/sources.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::commands {
namespace {

namespace fs = std::filesystem;

// Local time as production folders name it, which also sorts as time does.
std::string folder_time_text(std::chrono::system_clock::time_point at) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H%M", &local);
  return std::string(text, length);
}

// A directory that is missing or can't be read gives an empty or partial set, not an error.
std::set<std::string> folder_names(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(dir, error), end; !error && entry != end;
       entry.increment(error)) {
    names.insert(entry->path().filename().string());
  }
  return names;
}

std::string marker_text(const fs::path& folder) {
  std::ifstream in(folder / produce::kIncompleteMarkerName, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::string> production_folder_time(std::string_view name) {
  // The whole name must match: "Production 2026-03-02 0915 (2)" gives "2026-03-02 0915", while a
  // suffix of "(0)" or "(02)" is refused.
  static const std::regex kName(R"(Production (\d{4}-\d{2}-\d{2} \d{4})( \([1-9]\d{0,5}\))?)");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(name.begin(), name.end(), match, kName)) return std::nullopt;
  return match[1].str();
}

CancelledProductionCleanup CancelledProductionCleanup::before_start(const fs::path& out_dir) {
  // The minute is read before the folder is listed: a production started
  // after this cannot name its folder for an earlier minute.
  std::string started = folder_time_text(std::chrono::system_clock::now());
  return CancelledProductionCleanup(out_dir, folder_names(out_dir), std::move(started));
}

std::optional<fs::path> CancelledProductionCleanup::made_folder(Reached reached) const {
  std::string now = folder_time_text(std::chrono::system_clock::now());
  std::vector<fs::path> candidates;
  for (const std::string& name : folder_names(out_dir_)) {
    if (existing_.contains(name)) continue;
    auto time = production_folder_time(name);
    // Fixed-width text compares in time order, and both end minutes are included.
    if (!time || *time < started_ || *time > now) continue;
    fs::path folder = out_dir_ / name;
    std::error_code error;
    // Links are ruled out first, because is_directory would follow one to its target.
    if (fs::is_symlink(folder, error) || !fs::is_directory(folder, error)) continue;
    if (!fs::is_regular_file(folder / produce::kIncompleteMarkerName, error)) continue;
    candidates.push_back(std::move(folder));
  }
  // Two candidates could belong to two productions, so neither is chosen.
  if (candidates.size() != 1) return std::nullopt;
  // Unless a page was reached, the marker must also carry the cancellation message.
  if (reached == Reached::APage) return candidates.front();
  if (marker_text(candidates.front()).find(produce::kCancelledMessage) != std::string::npos) {
    return candidates.front();
  }
  return std::nullopt;
}

Result<void> CancelledProductionCleanup::remove_made_folder(Reached reached) const {
  auto folder = made_folder(reached);
  // Finding no folder counts as success.
  if (!folder) return {};
  std::error_code error;
  fs::remove_all(*folder, error);
  if (error) {
    return fail("Cannot remove " + valid_utf8(folder->string()) + ": " +
                os_error_text(error.value()));
  }
  return {};
}

}  // namespace qm::commands
