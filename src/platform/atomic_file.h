#pragma once
// Whole-file writes that a crash cannot leave half done.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace sorvanelle::platform {

// Writes `bytes` to a new temporary file in the target's folder, flushes it to
// the disk and renames it over `path` (MoveFileExW with replace and
// write-through on Windows; rename and a sync of the folder on POSIX). Readers
// see the old content or the new, never a mix. The folder must exist. On
// failure the target is unchanged, no temporary file is left behind and the
// error is the system's text.
Result<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                            std::string_view bytes);

// The same, but only when `path` does not exist yet: the file appears whole
// or not at all, and an existing file (another writer's, even one that came
// a moment earlier) is never replaced. False when the file was already there.
Result<bool, std::string> write_file_atomic_new(const std::filesystem::path& path,
                                                std::string_view bytes);

}  // namespace sorvanelle::platform
