#pragma once

namespace qm::shell {

// `quillmarch [--automation] [FILE…]`: the user's one window. A launch
// while it is open hands its files to it (or, without files, brings it to
// the front) and ends at once with 0. Without a session bus every launch
// opens a window of its own. A window a WebDriver session starts
// (--automation) is never handed over to another copy: it opens its own.
// A failed start shows its reason and answers 1.
int run_window(int argc, char** argv);

}  // namespace qm::shell
