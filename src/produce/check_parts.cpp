#include <algorithm>

#include "produce/verification.h"

namespace qm::produce {

std::vector<CheckPart> split_check(const ExpectedFile& file, std::size_t most) {
  const auto& redacted = file.redacted_pages;
  std::size_t count =
      std::clamp<std::size_t>(redacted.size() / kRedactedPagesPerCheckPart, 1, std::max(most, 1uz));
  // Each part starts at its first redacted page, so the pages between two
  // parts' redacted pages, which cost little, go to the earlier part.
  auto start_of = [&](std::size_t part) { return redacted[part * redacted.size() / count].first; };
  std::vector<CheckPart> parts;
  for (std::size_t part = 0; part < count; ++part) {
    parts.push_back({part == 0 ? 0 : start_of(part),
                     part + 1 == count ? std::numeric_limits<int>::max() : start_of(part + 1),
                     part == 0});
  }
  return parts;
}

FileVerdict join_verdicts(std::span<const FileVerdict> parts) {
  if (parts.empty()) return {};
  FileVerdict joined = parts.front();
  for (const FileVerdict& part : parts.subspan(1)) {
    joined.pages = std::max(joined.pages, part.pages);
    joined.sha256_matches = joined.sha256_matches && part.sha256_matches;
    joined.annotations += part.annotations;
    joined.characters += part.characters;
    joined.under_boxes += part.under_boxes;
    joined.strings_found += part.strings_found;
    if (part.darkest_box && (!joined.darkest_box || *part.darkest_box < *joined.darkest_box)) {
      joined.darkest_box = part.darkest_box;
    }
    joined.hidden_data += part.hidden_data;
    // The first failure in check order, and of those the earliest page's,
    // as one pass over the pages in order reports it.
    if (part.failure && (!joined.failure || part.failure->first < joined.failure->first)) {
      joined.failure = part.failure;
    }
  }
  return joined;
}

}  // namespace qm::produce
