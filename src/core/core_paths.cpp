#include "core/core_paths.h"

#include <algorithm>
#include <system_error>

#include "base/ascii_case.h"
#include "platform/error_text.h"
#include "settings/settings_store.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

// Where the core's files go when there is no application data folder.
fs::path temp_base(App& app) {
  return app.temp_dir() / "SorvanelleVPN";
}

fs::path app_data_or_temp(App& app) {
  auto app_data = resolve_app_data_dir(app);
  return app_data ? std::move(*app_data) : temp_base(app);
}

}  // namespace

std::string normalize_core_mode(std::string_view mode) {
  return equals_ignoring_ascii_case(mode, "proxy") ? "proxy" : "tun";
}

Result<fs::path, std::string> core_dir(App& app) {
  auto app_data = resolve_app_data_dir(app);
  if (!app_data) return fail(std::move(app_data.error().detail));
  return *app_data / "core";
}

fs::path core_config_path(App& app, std::string_view mode) {
  // core_dir fails only when the application data folder does not resolve, so
  // its fallback is the temporary folder.
  auto dir = core_dir(app);
  const fs::path base = dir ? std::move(*dir) : temp_base(app) / "core";
  return base / ("mihomo-" + normalize_core_mode(mode) + ".yaml");
}

fs::path planned_runtime_log_path(App& app) {
  return app_data_or_temp(app) / "logs" / "mihomo-current.log";
}

Result<fs::path, std::string> runtime_log_path(App& app) {
  fs::path path = planned_runtime_log_path(app);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(platform::error_text(ec));
  return path;
}

}  // namespace sorvanelle
