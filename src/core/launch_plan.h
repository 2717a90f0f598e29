#pragma once
// What a start of the core would use, and whether it can go ahead: the plan
// the page shows before a connection, and the one start_core starts from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"
#include "core/core_manifest.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct CoreLaunchPlan {
  std::string core = "mihomo";
  std::string mode;                        // normalized
  std::optional<std::string> binary_path;  // the accepted core program, if any
  std::string config_path;
  std::vector<std::string> args;  // "-f" and the configuration path
  bool config_exists = false;
  bool can_start = false;           // a configuration and a core program are there
  bool requires_elevation = false;  // TUN mode
  bool elevation_granted = false;
  // Every start changes the network (system proxy or routes); the page says so.
  bool network_effect = true;
  std::vector<std::string> warnings;

  bool operator==(const CoreLaunchPlan&) const = default;

  static constexpr std::string_view json_name = "CoreLaunchPlan";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("core", &CoreLaunchPlan::core),
                           json_field("mode", &CoreLaunchPlan::mode),
                           json_field("binaryPath", &CoreLaunchPlan::binary_path),
                           json_field("configPath", &CoreLaunchPlan::config_path),
                           json_field("args", &CoreLaunchPlan::args),
                           json_field("configExists", &CoreLaunchPlan::config_exists),
                           json_field("canStart", &CoreLaunchPlan::can_start),
                           json_field("requiresElevation", &CoreLaunchPlan::requires_elevation),
                           json_field("elevationGranted", &CoreLaunchPlan::elevation_granted),
                           json_field("networkEffect", &CoreLaunchPlan::network_effect),
                           json_field("warnings", &CoreLaunchPlan::warnings));
  }
};

// The plan with the paths themselves: the plan's texts are lossy where a path
// is not valid Unicode, so a start uses these.
struct CoreLaunch {
  CoreLaunchPlan plan;
  std::optional<std::filesystem::path> binary;
  std::filesystem::path config;
};

// Looks up and hashes the core program, tests for the mode's configuration
// and asks whether the process is elevated. Never fails: whatever is missing
// shows in the plan's fields and warnings.
CoreLaunch plan_core_launch(App& app, std::string_view mode,
                            CoreManifest manifest = core_manifest());

CoreLaunchPlan start_preflight(App& app, std::string_view mode,
                               CoreManifest manifest = core_manifest());

}  // namespace sorvanelle
