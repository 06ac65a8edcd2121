#include "produce/naming.h"

#include <sys/stat.h>
#include <cerrno>

#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

std::string candidate_name(std::string_view base, std::string_view ext, std::uint64_t counter) {
  std::string name(base);
  if (counter > 1) name += " (" + std::to_string(counter) + ")";
  if (!ext.empty()) {
    name += '.';
    name += ext;
  }
  return name;
}

bool is_taken(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string bates_label(const Bates& bates, std::uint64_t n) {
  std::string number = std::to_string(n);
  std::string label = bates.prefix;
  if (bates.digits > number.size()) label.append(bates.digits - number.size(), '0');
  label += number;
  label += bates.suffix;
  return label;
}

std::string sanitize_file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

std::filesystem::path unique_path(const std::filesystem::path& dir, std::string_view base,
                                  std::string_view ext) {
  for (std::uint64_t counter = 1;; ++counter) {
    auto candidate = dir / candidate_name(base, ext, counter);
    if (!is_taken(candidate)) return candidate;
  }
}

Result<std::filesystem::path> create_unique_folder(const std::filesystem::path& dir,
                                                   std::string_view base) {
  std::error_code parents_failed;
  std::filesystem::create_directories(dir, parents_failed);
  for (std::uint64_t counter = 1;; ++counter) {
    auto candidate = dir / candidate_name(base, "", counter);
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    int error = errno;
    if (error != EEXIST) {
      return fail("Cannot create the output folder " + valid_utf8(candidate.string()) + ": " +
                  os_error_text(error));
    }
  }
}

std::string file_stem(std::string_view path) {
  std::string name = final_component(path);
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return valid_utf8(name);
}

std::string output_name(const Job& job, std::string_view source_path, std::string_view first_label,
                        std::string_view last_label, int pages) {
  if (job.bates.enabled && job.name_by_bates) {
    if (pages < 2) return std::string(first_label);
    return std::string(first_label) + "-" + std::string(last_label);
  }
  return file_stem(source_path) + " (produced)";
}

}  // namespace qm::produce
