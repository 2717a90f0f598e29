#include "settings/settings_store.h"

#include <system_error>

#include "base/json_writer.h"
#include "base/utf8.h"
#include "build_settings.h"
#include "platform/atomic_file.h"
#include "platform/error_text.h"
#include "platform/read_file.h"

namespace sorvanelle {

AppSettings default_settings() {
  AppSettings s;
  s.mode = "tun";
  s.language = "ru";
  s.theme = "system";
  s.bypass_ru = true;
  s.custom_direct_domains = std::vector<std::string>{};
  s.excluded_apps = std::vector<std::string>{};
  s.developer_mode = false;
  s.autostart = true;
  s.kill_switch = false;
  s.dns_leak_protection = false;
  s.split_tunneling_mode = "blacklist";
  s.tun_stack = "system";
  return s;
}

std::string settings_error_text(const SettingsError& error) {
  switch (error.kind) {
    case SettingsErrorKind::AppDataDir:
      return "failed to resolve app data directory: " + error.detail;
    case SettingsErrorKind::Read:
      return "failed to read settings: " + error.detail;
    case SettingsErrorKind::Write:
      return "failed to write settings: " + error.detail;
    case SettingsErrorKind::Parse:
      return "failed to parse settings: " + error.detail;
  }
  return error.detail;
}

Result<std::filesystem::path, SettingsError> resolve_app_data_dir(App& app) {
  if (!app.roaming_app_data_dir) {
    return fail(SettingsError{SettingsErrorKind::AppDataDir, "no application data folder"});
  }
  auto roaming = app.roaming_app_data_dir();
  if (!roaming) return fail(SettingsError{SettingsErrorKind::AppDataDir, roaming.error()});
  return *roaming / build::kAppIdentifier;
}

Result<std::filesystem::path, SettingsError> settings_file_path(App& app) {
  auto dir = resolve_app_data_dir(app);
  if (!dir) return fail(std::move(dir).error());
  return *dir / "settings.json";
}

Result<AppSettings, SettingsError> load_settings(App& app) {
  auto path = settings_file_path(app);
  if (!path) return fail(std::move(path).error());
  std::error_code ec;
  const auto status = std::filesystem::status(*path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return default_settings();

  auto bytes = platform::read_file(*path);
  if (!bytes) return fail(SettingsError{SettingsErrorKind::Read, bytes.error()});
  // Text that is not UTF-8 cannot be read as text at all; that is a read
  // failure, not a malformed record.
  if (!is_valid_utf8(*bytes)) {
    return fail(SettingsError{SettingsErrorKind::Read, "stream did not contain valid UTF-8"});
  }
  auto settings = parse_as<AppSettings>(*bytes);
  if (!settings) return fail(SettingsError{SettingsErrorKind::Parse, settings.error().text()});
  return std::move(*settings);
}

Result<std::string, std::string> settings_to_pretty_json(const AppSettings& settings) {
  return to_pretty_text(to_json(settings));
}

Result<AppSettings, SettingsError> save_settings_file(App& app, const AppSettings& settings) {
  auto path = settings_file_path(app);
  if (!path) return fail(std::move(path).error());

  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) return fail(SettingsError{SettingsErrorKind::Write, platform::error_text(ec)});

  // The autostart entry is changed under the same lock as the file, so two
  // saves racing each other cannot leave the entry saying one thing and the
  // file the other.
  std::lock_guard<std::recursive_mutex> guard(app.settings_write_lock);
  if (settings.autostart && app.settings_effects) {
    (void)app.settings_effects->apply_autostart(*settings.autostart);
  }

  auto text = settings_to_pretty_json(settings);
  if (!text) return fail(SettingsError{SettingsErrorKind::Write, text.error()});
  auto written = platform::write_file_atomic(*path, *text);
  if (!written) return fail(SettingsError{SettingsErrorKind::Write, written.error()});
  return settings;
}

}  // namespace sorvanelle
