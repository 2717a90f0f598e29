#pragma once
// Putting a package in place once it has verified. Both steps work on the
// bytes the caller verified, held in memory, and check that the file they
// wrote holds exactly those bytes before it is used.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "updater/updater_error.h"

namespace sorvanelle::updater {

// Replaces the program file with `bytes`: a new file next to it (same
// folder, so the rename cannot cross file systems) with the old file's
// permissions, read back and compared, then renamed over the old one in one
// step. A running copy keeps its open file; the next start runs the new one.
// On failure the old file is untouched and the new one removed.
Result<void, UpdaterError> replace_program(const std::filesystem::path& program_path,
                                           std::string_view bytes);

// Writes the installer into a new folder of its own under `download_dir`,
// holds the file open against replacement, checks that it still holds
// `bytes`, and starts it in the background with `arguments`, its output going
// to "installer.log" beside it. The installer outlives this process.
Result<void, UpdaterError> start_installer(const std::filesystem::path& download_dir,
                                           std::string_view version, std::string_view bytes,
                                           const std::vector<std::string>& arguments);

}  // namespace sorvanelle::updater
