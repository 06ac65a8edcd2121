#pragma once

#include <cstdint>

#include "engine/engine_pool.h"

namespace qm::engine {

// Runs a scan on every engine of the pool: one engine counts the
// document's pages, then consecutive ranges of them are scanned side by
// side and their hits joined in page order, into the very text one engine
// would answer. A short document, a pool of one engine, or a scan that
// names its own pages goes to one engine whole. When a range fails, the
// scan fails as a walk through the pages would: with the failure of the
// first range that failed. Progress events of scanned pages read count the
// pages read over every range, against the pages known so far to need reading.
//
// args: as the `scan` op takes them.
Outcome<EngineAnswer> scan_on_engines(EnginePool& pool, const Json& args,
                                      ProgressCallback on_progress);

// Joins JSON arrays given as text, in order, into one array's text: the
// bytes an answer carries. Hits on a long document are megabytes, so they
// are copied once, into room made for all of them.
std::vector<std::uint8_t> join_json_arrays(const std::vector<std::string_view>& arrays);

}  // namespace qm::engine
