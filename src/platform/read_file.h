#pragma once
// Reading whole files. On Windows the file is opened with read, write and
// delete sharing, so a reader never stops a writer from appending to the file
// or replacing it whole.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace sorvanelle::platform {

// The whole content of a file, or the system's error text (a folder of that
// name, no access, ...).
Result<std::string, std::string> read_file(const std::filesystem::path& path);

// Hands the file's content to `sink` piece by piece, in order, until the end
// or until `sink` answers false (then the read stops early and succeeds).
// Fails with the system's error text when the file cannot be opened or read.
Result<void, std::string> read_file_pieces(const std::filesystem::path& path,
                                           const std::function<bool(std::string_view)>& sink);

}  // namespace sorvanelle::platform
