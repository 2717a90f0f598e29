#include "runtime/proxy_backup_file.h"

#include <system_error>

#include "base/json_record.h"
#include "base/json_writer.h"
#include "platform/atomic_file.h"
#include "platform/error_text.h"
#include "platform/read_file.h"
#include "settings/settings_store.h"

namespace sorvanelle {

namespace fs = std::filesystem;

constexpr const char* kBackupFileName = "system-proxy-backup.json";

fs::path proxy_backup_path(App& app) {
  auto app_data = resolve_app_data_dir(app);
  if (app_data) return *app_data / kBackupFileName;
  const fs::path temp = app.temp_dir ? app.temp_dir() : fs::path();
  return temp / "SorvanelleVPN" / kBackupFileName;
}

Result<void, std::string> write_proxy_backup(const fs::path& path,
                                             const SystemProxyBackup& values) {
  if (path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return fail(platform::error_text(error));
  }
  auto text = to_pretty_text(to_json(values));
  if (!text) return fail(std::move(text).error());
  return platform::write_file_atomic(path, *text);
}

Result<SystemProxyBackup, std::string> read_proxy_backup(const fs::path& path) {
  auto bytes = platform::read_file(path);
  if (!bytes) return fail(std::move(bytes).error());
  auto values = parse_as<SystemProxyBackup>(*bytes);
  if (!values) return fail(values.error().text());
  return std::move(*values);
}

}  // namespace sorvanelle
