#pragma once

namespace qm::ocr {

// Keeps the recogniser's parallel loops on the thread that calls it. Its
// OpenMP worker threads spin while they wait, which on two cores makes a
// page several times slower and starves the other engines.
//
// The OpenMP runtime reads OMP_THREAD_LIMIT once, when it is loaded: the
// module loader sets the variable to 1 before loading the recogniser, and
// an engine process started with it set needs nothing more. This covers a
// runtime that was loaded earlier with another limit: it turns parallel
// regions off for the calling thread. The setting belongs to the thread, so
// call it on the thread that runs recognition, before each run.
void keep_recognition_single_threaded();

}  // namespace qm::ocr
