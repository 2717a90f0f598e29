#include "core/launch_plan.h"

#include <system_error>

#include "base/path_text.h"
#include "core/core_binary.h"
#include "core/core_paths.h"

namespace sorvanelle {

CoreLaunch plan_core_launch(App& app, std::string_view mode, CoreManifest manifest) {
  CoreLaunch launch;
  CoreLaunchPlan& plan = launch.plan;
  plan.mode = normalize_core_mode(mode);
  launch.binary = find_core_binary(app, manifest);
  launch.config = core_config_path(app, plan.mode);
  std::error_code ec;
  plan.config_exists = std::filesystem::exists(launch.config, ec);
  // Elevation only informs the page: a TUN start without it still goes ahead.
  plan.elevation_granted = app.is_elevated && app.is_elevated();

  if (launch.binary) plan.binary_path = path_text(*launch.binary);
  plan.config_path = path_text(launch.config);
  plan.args = {"-f", plan.config_path};
  plan.can_start = plan.config_exists && launch.binary.has_value();
  plan.requires_elevation = plan.mode == "tun";

  if (!launch.binary) plan.warnings.push_back("mihomo.exe is not bundled yet.");
  if (!plan.config_exists) plan.warnings.push_back("runtime config is not prepared yet.");
  if (plan.requires_elevation) {
    plan.warnings.push_back(
        "TUN runtime start changes network interfaces/routes and must be guarded by explicit "
        "user action.");
    if (!plan.elevation_granted) {
      plan.warnings.push_back("TUN mode requires running SorvanelleVPN as administrator.");
    }
  }
  return launch;
}

CoreLaunchPlan start_preflight(App& app, std::string_view mode, CoreManifest manifest) {
  return plan_core_launch(app, mode, manifest).plan;
}

}  // namespace sorvanelle
