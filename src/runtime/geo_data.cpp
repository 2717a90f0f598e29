/*
 * Builds a list of candidate folders from the app's lookups, then fills each gap in the core's
 * folder from the first candidate whose copy works. Filesystem errors land in an error code and go
 * no further.
 */
#include "runtime/geo_data.h"

#include <system_error>

#include "build_settings.h"

namespace sorvanelle {

std::vector<std::filesystem::path> geo_data_folders(App& app) {
  std::vector<std::filesystem::path> folders;
  // A lookup may be unset or answer nothing; its folders are then left out and the other lookups
  // still add theirs.
  if (app.resource_dir) {
    if (auto dir = app.resource_dir()) {
      folders.push_back(*dir / "bin");
      folders.push_back(*dir / "resources" / "bin");
    }
  }
  if (app.executable_path) {
    if (auto exe = app.executable_path(); exe && exe->has_parent_path()) {
      const auto dir = exe->parent_path();
      folders.push_back(dir / "bin");
      folders.push_back(dir / "resources");
      folders.push_back(dir / "resources" / "bin");
    }
  }
  if (app.working_dir) {
    if (auto dir = app.working_dir()) {
      folders.push_back(*dir / "Windows" / "resources" / "bin");
      folders.push_back(*dir / "resources" / "bin");
      // The development source folder is a test-build setting only; release
      // builds look in installed folders alone.
      if (const std::string_view source = build::kCoreSourceSubfolder; !source.empty()) {
        folders.push_back(*dir / source / "resources");
        folders.push_back(*dir / source / "resources" / "bin");
      }
    }
  }
  return folders;
}

void copy_missing_geo_data(App& app, const std::filesystem::path& core_dir) {
  for (const char* name : {"geoip.metadb", "geosite.dat"}) {
    const auto target = core_dir / name;
    std::error_code ec;
    // A target that exists is kept whatever its content.
    if (std::filesystem::exists(target, ec)) continue;
    for (const auto& folder : geo_data_folders(app)) {
      const auto source = folder / name;
      if (!std::filesystem::exists(source, ec)) continue;
      std::filesystem::create_directories(target.parent_path(), ec);
      if (std::filesystem::copy_file(source, target, ec) && !ec) break;
      // A partly written target would make copy_file refuse the next folder's file and would count
      // as present on the next call.
      std::filesystem::remove(target, ec);
    }
  }
}

}  // namespace sorvanelle
