#pragma once
// Hands a link to the desktop's own handler for it (the default browser for a
// web link), without an owner window. Blocks until the handler has been
// started, so callers run it off the event-loop thread.
//
// The text is passed on as given: deciding which links may be opened is the
// caller's job, since the shell runs programs and opens files just as readily.
//
// The POSIX build runs xdg-open (from an absolute folder of PATH). Test builds
// never start a program: they append the link as one line to the file named by
// SORVANELLE_OPENED_LINKS_FILE and fail when that variable is unset.

#include <string>
#include <string_view>

#include "base/result.h"

namespace sorvanelle::platform {

// Fails with a text naming the handler's failure, e.g.
// "ShellExecuteW failed with code 31".
Result<void, std::string> open_with_shell(std::string_view link);

}  // namespace sorvanelle::platform
