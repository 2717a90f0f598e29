#pragma once
// What the updater works with, fixed when the program is built: the one
// manifest endpoint and the trusted key from the application context's
// "updater" settings, the running version, and where an update goes. The
// page never supplies any of it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/http_client.h"
#include "updater/https_url.h"
#include "updater/minisign.h"
#include "updater/semantic_version.h"
#include "updater/updater_error.h"

namespace sorvanelle::updater {

enum class InstallMethod {
  // The package is the new program file itself; it replaces `program_path`
  // in one rename (Linux).
  ReplaceProgram,
  // The package is an installer, started in its quiet mode from
  // `download_dir`; the shell then exits so that it can replace the files
  // (Windows).
  RunInstaller,
};

struct InstallTarget {
  InstallMethod method = InstallMethod::ReplaceProgram;
  std::filesystem::path program_path;  // ReplaceProgram: the running executable
  std::filesystem::path download_dir;  // RunInstaller: an existing folder for the installer
};

struct UpdaterConfig {
  HttpsUrl endpoint;
  MinisignPublicKey public_key;
  std::string current_version_text;
  SemanticVersion current_version;
  std::string platform_key;  // the manifest's "platforms" key for this build
  InstallTarget target;
  // RunInstaller: the arguments of the installer's quiet mode.
  std::vector<std::string> installer_arguments;
};

// The platform key of this build: "linux-x86_64", "windows-x86_64", ...
std::string running_platform_key();

// Reads the "updater" settings object of the application context: exactly
// one https endpoint, the pubkey (base64 of a minisign public-key file) and
// windows.installMode, of which only "quiet" is known. InvalidSettings for
// anything else, or for a current version that is not a semantic version.
Result<UpdaterConfig, UpdaterError> updater_config_from_settings(
    const nlohmann::ordered_json& settings, std::string_view current_version, InstallTarget target);

// The client options the shell starts from: the program's user agent, JSON
// accepted, the standard proxy variables honoured. Tests add their connect
// target and trusted certificates before making the client.
platform::HttpClientOptions updater_http_options(std::string_view current_version);

}  // namespace sorvanelle::updater
