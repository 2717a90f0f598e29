#pragma once
// Folders and facts of the running process that the OS knows.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace sorvanelle::platform {

// The per-user roaming application-data folder (Windows: FOLDERID_RoamingAppData;
// the POSIX stand-in: $XDG_CONFIG_HOME, else ~/.config). Not joined with the
// application identifier: that is the caller's. The error is the system's text.
Result<std::filesystem::path, std::string> roaming_app_data_dir();

// The system's temporary folder (Windows: GetTempPath2W where the system has it,
// else GetTempPathW; POSIX: $TMPDIR, else /tmp).
std::filesystem::path temp_dir();

// The path of the running executable, or the system's error text.
Result<std::filesystem::path, std::string> executable_path();

// The process arguments in order, the program path first. An argument that is
// not valid Unicode is nullopt: callers that compare texts treat it as no match.
std::vector<std::optional<std::string>> process_arguments();

}  // namespace sorvanelle::platform
