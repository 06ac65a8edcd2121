#pragma once

#include <stop_token>

#include "engine/engine_pool.h"

namespace qm::engine {

// Runs a production on every engine of the pool. The app plans it (one
// engine counts the sources and names the files), makes the folder, then
// hands each document's batches of pages to whichever engine is free;
// each batch is built into a scratch file beside the produced ones, and
// once a document's batches are all built, one engine joins them in order
// into the produced file. The logs follow, then one engine checks the files.
//
// args: {job} with its output folder named, as the `produce` op takes it.
// Answers what that op answers, with the same "produce-progress" events in
// the same order when the pool has one engine; with more, the events still
// count finished pages over the whole production, while batches finish in
// any order. A stop request cancels the engines' work and answers
// "The production was cancelled."; a failure anywhere ends the production
// with that failure's message (naming its file and page), and the folder
// keeps INCOMPLETE.txt saying why, as a production in one process does.
Result<EngineAnswer> produce_on_engines(EnginePool& pool, const Json& args,
                                        ProgressCallback on_progress, std::stop_token stop);

}  // namespace qm::engine
