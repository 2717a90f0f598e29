#pragma once
// The run step of the desktop program: the application context built on a
// thread of its own, the shell built from it, the start-up hook, then the
// event loop for the whole life of the process.

namespace sorvanelle::shell {

// Returns only to end the process, with its exit status.
int run_app();

}  // namespace sorvanelle::shell
