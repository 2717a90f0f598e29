#pragma once
// The page's four updater operations: check, download, install, and
// download_and_install. The shell runs them with the configuration built
// from the application context and keeps the results between calls; the
// page names no URL, key or file, so it can only ask for the release the
// built-in endpoint offers, signed with the built-in key.
//
//   auto check = check_for_update(config, *client);         // page: check
//   auto update = download_update(config, *check, *client); // page: download
//   install_update(config, *update, restart);               // page: install

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/http_client.h"
#include "updater/updater_config.h"
#include "updater/updater_error.h"

namespace sorvanelle::updater {

// Redirects followed while downloading a package (never for the manifest).
inline constexpr int kMaxRedirects = 5;
inline constexpr std::chrono::seconds kManifestDeadline{30};
inline constexpr std::chrono::minutes kPackageDeadline{10};

// A newer release the endpoint offers for this platform.
struct UpdateCheck {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // https, from the manifest
  std::string signature;  // base64 of the minisign signature file, from the manifest
};

// A package whose signature verified against the trusted key. `bytes` are
// what install writes, and install verifies them again first.
struct DownloadedUpdate {
  std::string version;
  std::string bytes;
  std::string signature;
};

// Supplied by the shell; runs once the update is in place. On Linux it
// starts the new program and exits; with an installer it exits so that the
// installer can replace the files. It may not return.
using RestartHook = std::function<void()>;

// The record the page receives for a check: version, currentVersion, notes,
// pubDate (null when the manifest has none).
nlohmann::ordered_json update_check_to_json(const UpdateCheck& check);

// GET of the endpoint (https, no redirect followed), the manifest read
// strictly, the entry of this platform taken. NotNewer when its version is
// not newer than the running one; InsecureUrl or InvalidUrl for a package
// URL that is not https; InvalidSignature for a malformed signature.
Result<UpdateCheck, UpdaterError> check_for_update(const UpdaterConfig& config,
                                                   platform::HttpClient& client);

// GET of the package URL, following redirects only to https URLs and at most
// kMaxRedirects of them, then the minisign check over the bytes received.
Result<DownloadedUpdate, UpdaterError> download_update(const UpdaterConfig& config,
                                                       const UpdateCheck& check,
                                                       platform::HttpClient& client);

// Verifies `update.bytes` again, puts exactly those bytes in place as the
// target says, then calls `restart` (when set). On failure nothing of the
// install target has changed.
Result<void, UpdaterError> install_update(const UpdaterConfig& config,
                                          const DownloadedUpdate& update,
                                          const RestartHook& restart);

Result<void, UpdaterError> download_and_install(const UpdaterConfig& config,
                                                const UpdateCheck& check,
                                                platform::HttpClient& client,
                                                const RestartHook& restart);

}  // namespace sorvanelle::updater
