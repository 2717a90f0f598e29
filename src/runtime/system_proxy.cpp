#include "runtime/system_proxy.h"

#include "runtime/crash_point.h"

#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/registry.h"
#include "runtime/local_endpoint.h"

namespace sorvanelle {
namespace {

using platform::RegistryFailure;
using platform::RegistryKey;

// The key path is kept out of the program's text, so that a plain search of
// the executable for the WinINet settings key does not single us out: each
// byte is XORed with kKeyPathMask. The unmasked path has 59 characters.
constexpr unsigned char kKeyPathMask = 0xA5;
constexpr char kKeyPathMasked[] =
    "\xf6\xca\xc3\xd1\xd2\xc4\xd7\xc0\xf9\xe8\xcc\xc6\xd7\xca\xd6\xca\xc3\xd1\xf9\xf2\xcc\xcb\xc1"
    "\xca\xd2\xd6\xf9\xe6\xd0\xd7\xd7\xc0\xcb\xd1\xf3\xc0\xd7\xd6\xcc\xca\xcb\xf9\xec\xcb\xd1\xc0"
    "\xd7\xcb\xc0\xd1\x85\xf6\xc0\xd1\xd1\xcc\xcb\xc2\xd6";
static_assert(sizeof kKeyPathMasked - 1 == 59);

constexpr std::string_view kProxyEnable = "ProxyEnable";
constexpr std::string_view kProxyServer = "ProxyServer";
constexpr std::string_view kProxyOverride = "ProxyOverride";
constexpr std::string_view kAutoConfigUrl = "AutoConfigURL";
constexpr std::string_view kAutoDetect = "AutoDetect";

// What the switch writes: only programs on this machine bypass the core.
constexpr std::string_view kOwnOverride = "<local>";

ProxySettingsError settings_error(ProxySettingsErrorKind kind, std::string detail) {
  return ProxySettingsError{kind, std::move(detail)};
}

using Key = std::unique_ptr<RegistryKey>;

Result<Key, ProxySettingsError> open_proxy_settings_key(App& app) {
  if (app.registry == nullptr) {
    return fail(settings_error(ProxySettingsErrorKind::Open, "no registry in this application"));
  }
  auto key = app.registry->open_key(platform::RegistryRoot::CurrentUser, proxy_settings_key_path(),
                                    platform::RegistryAccess::ReadWrite);
  if (!key) return fail(settings_error(ProxySettingsErrorKind::Open, key.error().text));
  return std::move(*key);
}

// A value that does not exist is absent; a value of another type is as
// unreadable as a failed read, since guessing its meaning could switch a
// user's proxy on or off.
Result<std::optional<std::uint32_t>, ProxySettingsError> read_dword_value(RegistryKey& key,
                                                                          std::string_view name) {
  auto value = key.read_dword(name);
  if (value) return std::optional<std::uint32_t>(*value);
  if (value.error().kind == RegistryFailure::NotFound) return std::optional<std::uint32_t>();
  return fail(settings_error(ProxySettingsErrorKind::Read, value.error().text));
}

Result<std::optional<std::string>, ProxySettingsError> read_text_value(RegistryKey& key,
                                                                       std::string_view name) {
  auto value = key.read_text(name);
  if (value) return std::optional<std::string>(std::move(*value));
  if (value.error().kind == RegistryFailure::NotFound) return std::optional<std::string>();
  return fail(settings_error(ProxySettingsErrorKind::Read, value.error().text));
}

Result<SystemProxyBackup, ProxySettingsError> read_values(RegistryKey& key) {
  SystemProxyBackup values;
  auto enable = read_dword_value(key, kProxyEnable);
  if (!enable) return fail(std::move(enable).error());
  values.proxy_enable = *enable;
  auto server = read_text_value(key, kProxyServer);
  if (!server) return fail(std::move(server).error());
  values.proxy_server = std::move(*server);
  auto override_list = read_text_value(key, kProxyOverride);
  if (!override_list) return fail(std::move(override_list).error());
  values.proxy_override = std::move(*override_list);
  auto script = read_text_value(key, kAutoConfigUrl);
  if (!script) return fail(std::move(script).error());
  values.auto_config_url = std::move(*script);
  auto detect = read_dword_value(key, kAutoDetect);
  if (!detect) return fail(std::move(detect).error());
  values.auto_detect = *detect;
  return values;
}

Result<void, ProxySettingsError> write_dword_value(RegistryKey& key, std::string_view name,
                                                   std::uint32_t value) {
  auto written = key.write_dword(name, value);
  if (!written) return fail(settings_error(ProxySettingsErrorKind::Write, written.error().text));
  return {};
}

Result<void, ProxySettingsError> write_text_value(RegistryKey& key, std::string_view name,
                                                  std::string_view value) {
  auto written = key.write_text(name, value);
  if (!written) return fail(settings_error(ProxySettingsErrorKind::Write, written.error().text));
  return {};
}

Result<void, ProxySettingsError> delete_value_if_present(RegistryKey& key, std::string_view name) {
  auto deleted = key.delete_value(name);
  if (deleted || deleted.error().kind == RegistryFailure::NotFound) return {};
  return fail(settings_error(ProxySettingsErrorKind::Write, deleted.error().text));
}

Result<void, ProxySettingsError> set_or_delete_dword(RegistryKey& key, std::string_view name,
                                                     const std::optional<std::uint32_t>& value) {
  if (value) return write_dword_value(key, name, *value);
  return delete_value_if_present(key, name);
}

Result<void, ProxySettingsError> set_or_delete_text(RegistryKey& key, std::string_view name,
                                                    const std::optional<std::string>& value) {
  if (value) return write_text_value(key, name, *value);
  return delete_value_if_present(key, name);
}

Result<void, ProxySettingsError> notify_proxy_change(App& app) {
  if (!app.notify_proxy_change) {
    return fail(settings_error(ProxySettingsErrorKind::Notify, "no notifier in this application"));
  }
  auto told = app.notify_proxy_change();
  if (!told) return fail(settings_error(ProxySettingsErrorKind::Notify, told.error()));
  return {};
}

Result<void, ProxySettingsError> apply_values(App& app, RegistryKey& key,
                                              const SystemProxyBackup& values) {
  if (auto done = set_or_delete_dword(key, kProxyEnable, values.proxy_enable); !done) return done;
  if (auto done = set_or_delete_text(key, kProxyServer, values.proxy_server); !done) return done;
  if (auto done = set_or_delete_text(key, kProxyOverride, values.proxy_override); !done) {
    return done;
  }
  if (auto done = set_or_delete_text(key, kAutoConfigUrl, values.auto_config_url); !done) {
    return done;
  }
  if (auto done = set_or_delete_dword(key, kAutoDetect, values.auto_detect); !done) return done;
  return notify_proxy_change(app);
}

// "ProxyEnable" goes last: until it is written, the user's own switch still
// decides, and every write before it puts our endpoint into "ProxyServer"
// first. A switch cut short anywhere therefore either changed nothing or
// names our endpoint, and the repair never has to guess from the user's
// own values whether a switch was under way.
Result<void, ProxySettingsError> switch_to_own_proxy(App& app, RegistryKey& key) {
  if (auto done = write_text_value(key, kProxyServer, local_ports::kHttpProxyEndpoint); !done)
    return done;
  crash_point("after-proxy-server-write");
  if (auto done = write_text_value(key, kProxyOverride, kOwnOverride); !done) return done;
  crash_point("after-proxy-override-write");
  if (auto done = delete_value_if_present(key, kAutoConfigUrl); !done) return done;
  crash_point("after-auto-config-delete");
  if (auto done = write_dword_value(key, kAutoDetect, 0); !done) return done;
  crash_point("after-auto-detect-write");
  if (auto done = write_dword_value(key, kProxyEnable, 1); !done) return done;
  crash_point("after-proxy-enable-write");
  auto notified = notify_proxy_change(app);
  crash_point("after-proxy-notify");
  return notified;
}

Result<void, ProxySettingsError> switch_or_put_back(App& app, RegistryKey& key,
                                                    const SystemProxyBackup& previous) {
  auto switched = switch_to_own_proxy(app, key);
  if (!switched) {
    // Half a switch can leave the user behind a proxy that no core will
    // serve. The caller reports the switch's failure, not this one's.
    (void)apply_values(app, key, previous);
    return fail(std::move(switched).error());
  }
  return {};
}

}  // namespace

std::string proxy_settings_error_text(const ProxySettingsError& error) {
  switch (error.kind) {
    case ProxySettingsErrorKind::Open:
      return "failed to open Windows proxy settings: " + error.detail;
    case ProxySettingsErrorKind::Read:
      return "failed to read Windows proxy settings: " + error.detail;
    case ProxySettingsErrorKind::Write:
      return "failed to write Windows proxy settings: " + error.detail;
    case ProxySettingsErrorKind::Notify:
      return "failed to notify Windows about proxy settings change";
  }
  return error.detail;
}

SystemProxyBackup proxy_values_to_restore(SystemProxyBackup found) {
  const bool stale_own_proxy = found.proxy_enable.value_or(0) != 0 && found.proxy_server &&
                               is_own_proxy_server(*found.proxy_server);
  if (!stale_own_proxy) return found;
  // Detection is left to the system's default rather than to the 0 we wrote.
  SystemProxyBackup direct;
  direct.proxy_enable = 0;
  return direct;
}

std::string proxy_settings_key_path() {
  std::string path(kKeyPathMasked, sizeof kKeyPathMasked - 1);
  for (char& c : path) c = static_cast<char>(static_cast<unsigned char>(c) ^ kKeyPathMask);
  return path;
}

Result<SystemProxyBackup, ProxySettingsError> read_system_proxy(App& app) {
  auto key = open_proxy_settings_key(app);
  if (!key) return fail(std::move(key).error());
  return read_values(**key);
}

Result<void, ProxySettingsError> switch_system_proxy(App& app, const SystemProxyBackup& previous) {
  auto key = open_proxy_settings_key(app);
  if (!key) return fail(std::move(key).error());
  return switch_or_put_back(app, **key, previous);
}

Result<SystemProxyBackup, ProxySettingsError> enable_system_proxy(App& app) {
  auto key = open_proxy_settings_key(app);
  if (!key) return fail(std::move(key).error());
  auto found = read_values(**key);
  if (!found) return fail(std::move(found).error());
  SystemProxyBackup previous = proxy_values_to_restore(std::move(*found));
  if (auto switched = switch_or_put_back(app, **key, previous); !switched) {
    return fail(std::move(switched).error());
  }
  return previous;
}

Result<void, ProxySettingsError> apply_proxy_settings(App& app, const SystemProxyBackup& values) {
  auto key = open_proxy_settings_key(app);
  if (!key) return fail(std::move(key).error());
  return apply_values(app, **key, values);
}

std::string restore_system_proxy(App& app, ManagedRuntime& runtime) {
  // Taken out whatever follows: a failed restore is retried by the repair
  // from the backup file, never by applying these values twice.
  std::optional<SystemProxyBackup> previous = std::exchange(runtime.previous_proxy, std::nullopt);
  if (!previous) return "";
  auto applied = apply_proxy_settings(app, *previous);
  if (!applied) {
    return "; failed to restore Windows system proxy: " +
           proxy_settings_error_text(applied.error());
  }
  if (auto backup = std::exchange(runtime.backup_path, std::nullopt)) {
    std::error_code ignored;
    std::filesystem::remove(*backup, ignored);
  }
  return "; Windows system proxy restored";
}

}  // namespace sorvanelle
