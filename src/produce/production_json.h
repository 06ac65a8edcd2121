#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "produce/redacted_text.h"
#include "produce/verification.h"
#include "util/json.h"
#include "util/result.h"

// What one process of a production tells another about the pages it built
// and the files it wrote, as JSON.
namespace qm::produce {

// A path as JSON: its text when that is UTF-8, otherwise {"hex": its bytes
// in hexadecimal}, so that a folder whose name is not UTF-8 (a home folder
// named in another encoding) reaches another process unchanged.
Json path_to_json(const std::filesystem::path& path);
Result<std::filesystem::path> path_from_json(const Json& value);

using HiddenPages = std::vector<std::pair<int, RedactedPage>>;

// [[index, {"boxes":[rect…], "strings":[…]}], …]
Json to_json(const HiddenPages& pages);
Result<HiddenPages> hidden_pages_from_json(const Json& value);

Json to_json(const ExpectedFile& file);
Result<ExpectedFile> expected_file_from_json(const Json& value);

Json to_json(const CheckPart& part);
Result<CheckPart> check_part_from_json(const Json& value);

Json to_json(const FileVerdict& verdict);
Result<FileVerdict> file_verdict_from_json(const Json& value);

}  // namespace qm::produce
