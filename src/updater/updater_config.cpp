#include "updater/updater_config.h"

#include "updater/strict_base64.h"

namespace sorvanelle::updater {
namespace {

UpdaterError invalid(std::string detail) {
  return {UpdaterErrorKind::InvalidSettings, std::move(detail)};
}

// The quiet mode of the installer (an NSIS-style setup program): no window,
// no question, no click.
std::vector<std::string> installer_arguments_for(std::string_view mode) {
  if (mode == "quiet") return {"/S"};
  return {};
}

}  // namespace

std::string running_platform_key() {
  // The compiler knows the target; a build for another one gets its own key.
#if defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return os + "-i686";
#else
  return os + "-unknown";
#endif
}

Result<UpdaterConfig, UpdaterError> updater_config_from_settings(
    const nlohmann::ordered_json& settings, std::string_view current_version,
    InstallTarget target) {
  if (!settings.is_object()) return fail(invalid("not an object"));
  const auto endpoints = settings.find("endpoints");
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->size() != 1 ||
      !(*endpoints)[0].is_string()) {
    return fail(invalid("\"endpoints\" must hold exactly one URL"));
  }
  auto endpoint = parse_https_url((*endpoints)[0].get<std::string>());
  if (!endpoint) return fail(invalid(updater_error_text(endpoint.error())));

  const auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string()) return fail(invalid("no \"pubkey\""));
  const auto key_file = decode_base64_strict(pubkey->get<std::string>());
  if (!key_file) return fail(invalid("\"pubkey\" is not base64"));
  auto key = parse_minisign_public_key(*key_file);
  if (!key) return fail(std::move(key).error());

  const auto version = parse_semantic_version(current_version);
  if (!version) return fail(invalid("the running version is not a semantic version"));

  UpdaterConfig config;
  config.endpoint = std::move(*endpoint);
  config.public_key = *key;
  config.current_version_text = std::string(current_version);
  config.current_version = *version;
  config.platform_key = running_platform_key();
  config.target = std::move(target);

  const auto windows = settings.find("windows");
  if (windows != settings.end()) {
    const auto mode = windows->is_object() ? windows->find("installMode") : windows->end();
    if (!windows->is_object() || mode == windows->end() || !mode->is_string() ||
        installer_arguments_for(mode->get<std::string>()).empty()) {
      return fail(invalid("windows.installMode must be \"quiet\""));
    }
    config.installer_arguments = installer_arguments_for(mode->get<std::string>());
  }
  if (config.target.method == InstallMethod::RunInstaller && config.installer_arguments.empty()) {
    return fail(invalid("an installer needs windows.installMode"));
  }
  return config;
}

platform::HttpClientOptions updater_http_options(std::string_view current_version) {
  platform::HttpClientOptions options;
  options.user_agent = "SorvanelleVPN/" + std::string(current_version);
  options.accept = "application/json";
  options.proxy = platform::ProxyPolicy::FromEnvironment;
  return options;
}

}  // namespace sorvanelle::updater
