#pragma once
// The run step of the Windows desktop program: the application context built
// on a thread of its own, the web-view library loaded, the shell built from
// the context, the start-up hook, then the loop for the whole life of the
// process, and the clean-up before it ends.

namespace sorvanelle::shell::win32 {

// Returns only to end the process, with its exit status.
int run_app();

}  // namespace sorvanelle::shell::win32
