#pragma once

namespace qm::ocr {

// Keeps the recogniser's parallel loops on the thread that calls it. Its
// OpenMP worker threads spin while they wait, which on two cores makes a
// page several times slower and starves the other engines.
//
// The OpenMP runtime reads OMP_THREAD_LIMIT once, when it is loaded at
// process start, so setting the variable here comes too late for this
// process: an engine process should be started with OMP_THREAD_LIMIT=1 in
// its environment. This sets it for the processes this one starts, and
// turns parallel regions off for the calling thread, which holds whatever
// environment the process got. Call it on the thread that runs recognition,
// before each run: the setting belongs to the thread.
void keep_recognition_single_threaded();

}  // namespace qm::ocr
