#include "config_builder/prepare_core_config.h"

#include <array>
#include <system_error>

#include "base/json_writer.h"
#include "base/local_ports.h"
#include "base/path_text.h"
#include "base/uuid.h"
#include "config_builder/core_document.h"
#include "config_builder/proxy_entry.h"
#include "core/core_paths.h"
#include "platform/atomic_file.h"
#include "platform/error_text.h"
#include "platform/random.h"
#include "settings/settings_store.h"

namespace sorvanelle {
namespace {

Result<std::string, std::string> make_controller_secret() {
  std::array<std::uint8_t, 16> bytes{};
  auto filled = platform::fill_random(bytes);
  if (!filled) return fail(std::string(filled.error()));
  return uuid_v4_text(bytes);
}

CoreDocumentSettings document_settings(App& app) {
  auto loaded = load_settings(app);
  if (!loaded) return {};  // an unreadable file counts as no settings at all
  return CoreDocumentSettings{
      .bypass_ru = loaded->bypass_ru,
      .excluded_apps = loaded->excluded_apps,
      .custom_direct_domains = loaded->custom_direct_domains,
      .split_tunneling_mode = loaded->split_tunneling_mode,
      .tun_stack = loaded->tun_stack,
  };
}

ConfigError write_error(std::string detail) {
  return ConfigError{ConfigErrorKind::WriteConfig, std::move(detail)};
}

}  // namespace

std::string raw_config_hash(std::string_view raw_config) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : raw_config) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    hash >>= 4;
  }
  return out;
}

Result<PreparedCoreConfig, ConfigError> prepare_core_config(
    App& app, const PrepareCoreConfigRequest& request) {
  const std::string mode = normalize_core_mode(request.mode);
  auto dir = core_dir(app);
  if (!dir) return fail(ConfigError{ConfigErrorKind::AppDataDir, std::move(dir).error()});
  const auto config_path = *dir / ("mihomo-" + mode + ".yaml");
  const auto meta_path = *dir / "core_meta.json";

  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return fail(write_error(platform::error_text(ec)));

  const std::string config_path_text = path_text(config_path);
  auto meta = to_pretty_text(to_json(CoreMeta{"mihomo", "mihomo.exe", config_path_text}));
  if (!meta) return fail(ConfigError{ConfigErrorKind::SerializeConfig, meta.error()});
  if (auto written = platform::write_file_atomic(meta_path, *meta); !written) {
    return fail(write_error(written.error()));
  }

  auto entry = build_proxy_entry(request.raw_config);
  if (!entry) return fail(std::move(entry).error());

  auto secret = make_controller_secret();
  if (!secret) return fail(write_error("cannot make the controller secret: " + secret.error()));

  CoreDocumentInputs inputs{mode, *secret, *entry, request.raw_config, document_settings(app)};
  const std::string document = compose_core_document(inputs);
  if (auto written = platform::write_file_atomic(config_path, document); !written) {
    return fail(write_error(written.error()));
  }

  PreparedCoreConfig prepared;
  prepared.core = "mihomo";
  prepared.mode = mode;
  prepared.host_id = request.host_id;
  prepared.host_name = request.host_name;
  prepared.config_path = config_path_text;
  prepared.raw_config_hash = raw_config_hash(request.raw_config);
  prepared.proxy_credentials = ProxyCredentials{"sorvanelle", *secret};
  prepared.diagnostics.route_final = routes_final_direct(inputs.settings) ? "DIRECT" : "selected";
  prepared.diagnostics.inbound_mode = mode;
  prepared.diagnostics.local_endpoint = std::string(local_ports::kHttpProxyEndpoint);
  prepared.diagnostics.network_effect = mode == "tun";
  prepared.warnings = {"Config was successfully generated for Mihomo Core."};
  return prepared;
}

}  // namespace sorvanelle
