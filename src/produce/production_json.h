#pragma once

#include <utility>
#include <vector>

#include "produce/redacted_text.h"
#include "produce/verification.h"
#include "util/json.h"
#include "util/result.h"

// What one process of a production tells another about the pages it built
// and the files it wrote, as JSON.
namespace qm::produce {

using HiddenPages = std::vector<std::pair<int, RedactedPage>>;

// [[index, {"boxes":[rect…], "strings":[…]}], …]
Json to_json(const HiddenPages& pages);
Result<HiddenPages> hidden_pages_from_json(const Json& value);

Json to_json(const ExpectedFile& file);
Result<ExpectedFile> expected_file_from_json(const Json& value);

}  // namespace qm::produce
