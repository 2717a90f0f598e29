#pragma once
// The user's settings: the record, its file settings.json in the application
// data folder, and the two operations through which everything else reads
// and writes it. Nothing is cached: every reader loads the file afresh.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "app_handle/app.h"

namespace sorvanelle {

// Every field is optional: an unset field is written as null and a null or
// missing one is read as unset. The store never normalises: texts are kept as
// given, without trimming or checking against known values.
struct AppSettings {
  std::optional<std::string> subscription_url;
  std::optional<std::string> mode;
  std::optional<std::string> selected_host_id;
  std::optional<std::string> language;
  std::optional<std::string> theme;
  std::optional<bool> bypass_ru;
  std::optional<std::vector<std::string>> custom_direct_domains;
  std::optional<std::vector<std::string>> excluded_apps;
  std::optional<bool> developer_mode;
  std::optional<bool> autostart;
  std::optional<bool> kill_switch;
  std::optional<bool> dns_leak_protection;
  std::optional<std::string> split_tunneling_mode;
  std::optional<std::string> tun_stack;

  bool operator==(const AppSettings&) const = default;

  static constexpr std::string_view json_name = "AppSettings";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("subscriptionUrl", &AppSettings::subscription_url),
                           json_field("mode", &AppSettings::mode),
                           json_field("selectedHostId", &AppSettings::selected_host_id),
                           json_field("language", &AppSettings::language),
                           json_field("theme", &AppSettings::theme),
                           json_field("bypassRu", &AppSettings::bypass_ru),
                           json_field("customDirectDomains", &AppSettings::custom_direct_domains),
                           json_field("excludedApps", &AppSettings::excluded_apps),
                           json_field("developerMode", &AppSettings::developer_mode),
                           json_field("autostart", &AppSettings::autostart),
                           json_field("killSwitch", &AppSettings::kill_switch),
                           json_field("dnsLeakProtection", &AppSettings::dns_leak_protection),
                           json_field("splitTunnelingMode", &AppSettings::split_tunneling_mode),
                           json_field("tunStack", &AppSettings::tun_stack));
  }
};

// The record every reader gets while settings.json does not exist.
AppSettings default_settings();

enum class SettingsErrorKind { AppDataDir, Read, Write, Parse };

struct SettingsError {
  SettingsErrorKind kind;
  std::string detail;
};

// What the page receives: "failed to read settings: {detail}" and so on.
std::string settings_error_text(const SettingsError& error);

// The roaming application-data folder joined with the application identifier.
Result<std::filesystem::path, SettingsError> resolve_app_data_dir(App& app);
Result<std::filesystem::path, SettingsError> settings_file_path(App& app);

// The defaults while the file does not exist (nothing is written then);
// otherwise the file's record unchanged.
Result<AppSettings, SettingsError> load_settings(App& app);

// Applies a set `autostart` (its failure ignored), then writes the record as
// the whole file, atomically; answers the record given.
Result<AppSettings, SettingsError> save_settings_file(App& app, const AppSettings& settings);

// The file's text: two-space indentation, keys in field order, no final line feed.
Result<std::string, std::string> settings_to_pretty_json(const AppSettings& settings);

}  // namespace sorvanelle
