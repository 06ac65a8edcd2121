#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ocr/page_reading.h"
#include "util/args.h"
#include "util/json.h"
#include "util/result.h"

// The optional arguments of the ops that read pages' text.
namespace qm::engine {

// "ocr" (a boolean, default true) and "language" (a model name, default
// "eng"); absent or null take the default.
Result<ocr::ReadingChoice> reading_choice(const Args& args);

// "pages": [first, end] counted from 0, or nothing when absent or null.
Result<std::optional<std::pair<int, int>>> page_range(const Args& args);

// The progress event of a request that read scanned pages:
// {"path", "page": pages read so far, "pages": pages it reads}.
Json reading_event(const std::string& path, const ocr::ReadingProgress& progress);

}  // namespace qm::engine
