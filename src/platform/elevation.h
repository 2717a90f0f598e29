#pragma once

#include <string>

#include "base/result.h"

namespace sorvanelle::platform {

// Whether this process runs with administrator rights (Windows: the token's
// TokenElevation; POSIX stand-in: effective user id 0).
Result<bool, std::string> process_is_elevated();

}  // namespace sorvanelle::platform
