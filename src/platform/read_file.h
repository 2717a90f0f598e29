#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace sorvanelle::platform {

// The whole content of a file, or the system's error text (a folder of that
// name, no access, ...).
Result<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace sorvanelle::platform
