#pragma once

namespace qm::engine {

// `quillmarch engine`: binds the PDF engine, reports the outcome in a
// handshake on descriptor kEngineSocketFd, then serves requests one at a
// time until the app closes the socket. Answers the process's exit code:
// 0 when the app closed the socket, 1 when the engine library could not be
// bound, 2 when the connection is missing or broken.
//
// It never touches GTK, WebKit or the state file. It dies with the thread
// that started it (the pool's thread for this engine), so no engine
// outlives its app, even when the app is killed.
int run_engine();

}  // namespace qm::engine
