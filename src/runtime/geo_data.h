#pragma once
// The core's geo data files, copied into its folder from the shipped
// resources when they are missing there.

#include <filesystem>
#include <vector>

#include "app_handle/app.h"

namespace sorvanelle {

// The folders the shipped geo data may be in, most preferred first (not
// de-duplicated: a failed copy just moves on to the next).
std::vector<std::filesystem::path> geo_data_folders(App& app);

// For "geoip.metadb", then "geosite.dat": when the file is missing in
// `core_dir`, copies it from the first folder that has it and copies
// successfully. Best effort: nothing here stops a start.
void copy_missing_geo_data(App& app, const std::filesystem::path& core_dir);

}  // namespace sorvanelle
