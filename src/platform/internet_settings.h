#pragma once

#include <string>

#include "base/result.h"

namespace sorvanelle::platform {

// Tells WinINet that the per-user proxy settings changed
// (INTERNET_OPTION_SETTINGS_CHANGED, then INTERNET_OPTION_REFRESH) so running
// programs pick them up. The POSIX stand-in has no WinINet and nothing to
// tell: it succeeds.
Result<void, std::string> notify_internet_settings_changed();

}  // namespace sorvanelle::platform
