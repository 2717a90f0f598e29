#include "updater/updater.h"

#include "build_settings.h"
#include "updater/https_url.h"
#include "updater/minisign.h"
#include "updater/package_install.h"
#include "updater/strict_base64.h"
#include "updater/update_manifest.h"

namespace sorvanelle::updater {
namespace {

platform::HttpRequest get_request(const HttpsUrl& url, std::chrono::milliseconds deadline,
                                  std::uint64_t max_body_bytes) {
  platform::HttpRequest request;
  request.max_body_bytes = max_body_bytes;
  request.method = platform::HttpMethod::Get;
  request.scheme = platform::HttpScheme::Https;
  request.host = url.host;
  request.port = url.port;
  request.path_and_query = url.path_and_query;
  request.deadline = deadline;
  return request;
}

Result<platform::HttpResponse, UpdaterError> send(platform::HttpClient& client,
                                                  const platform::HttpRequest& request) {
  auto response = client.send(request);
  if (!response) {
    const platform::HttpError& error = response.error();
    // The size error's text says all; the others get their kind in front.
    if (error.kind == platform::HttpErrorKind::TooLarge) {
      return fail(UpdaterError{UpdaterErrorKind::Request, error.text});
    }
    return fail(
        UpdaterError{UpdaterErrorKind::Request,
                     std::string(platform::http_error_kind_text(error.kind)) + ": " + error.text});
  }
  return std::move(*response);
}

UpdaterError status_error(int status) {
  return {UpdaterErrorKind::HttpStatus, "status " + std::to_string(status)};
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The offered version must be newer than the running one; checked again by
// every step, since each takes a plain record.
Result<void, UpdaterError> require_newer(const UpdaterConfig& config, std::string_view offered) {
  const auto version = parse_semantic_version(offered);
  if (!version) {
    return fail(UpdaterError{UpdaterErrorKind::InvalidManifest,
                             "\"" + std::string(offered) + "\" is not a semantic version"});
  }
  if (compare_versions(*version, config.current_version) <= 0) {
    return fail(UpdaterError{UpdaterErrorKind::NotNewer, "the update host offers " +
                                                             std::string(offered) + ", this is " +
                                                             config.current_version_text});
  }
  return {};
}

Result<MinisignSignature, UpdaterError> signature_of(std::string_view manifest_field) {
  const auto file_text = decode_base64_strict(manifest_field);
  if (!file_text) {
    return fail(UpdaterError{UpdaterErrorKind::InvalidSignature, "the signature is not base64"});
  }
  return parse_minisign_signature(*file_text);
}

Result<void, UpdaterError> verify_package(const UpdaterConfig& config,
                                          std::string_view manifest_signature,
                                          std::string_view bytes) {
  auto signature = signature_of(manifest_signature);
  if (!signature) return fail(std::move(signature).error());
  return verify_minisign(config.public_key, *signature, bytes);
}

}  // namespace

nlohmann::ordered_json update_check_to_json(const UpdateCheck& check) {
  nlohmann::ordered_json out;
  out["version"] = check.version;
  out["currentVersion"] = check.current_version;
  out["notes"] = check.notes ? nlohmann::ordered_json(*check.notes) : nullptr;
  out["pubDate"] = check.pub_date ? nlohmann::ordered_json(*check.pub_date) : nullptr;
  return out;
}

Result<UpdateCheck, UpdaterError> check_for_update(const UpdaterConfig& config,
                                                   platform::HttpClient& client) {
  auto response = send(client, get_request(config.endpoint, kManifestDeadline, kMaxManifestBytes));
  if (!response) return fail(std::move(response).error());
  if (response->status < 200 || response->status > 299) {
    return fail(status_error(response->status));
  }
  auto release = parse_update_manifest(response->body, config.platform_key);
  if (!release) return fail(std::move(release).error());
  if (auto newer = require_newer(config, release->version_text); !newer) {
    return fail(newer.error());
  }
  // Refused now rather than after the user chose to download.
  if (auto url = parse_https_url(release->url); !url) return fail(std::move(url).error());
  if (auto signature = signature_of(release->signature); !signature) {
    return fail(std::move(signature).error());
  }

  UpdateCheck check;
  check.version = std::move(release->version_text);
  check.current_version = config.current_version_text;
  check.notes = std::move(release->notes);
  check.pub_date = std::move(release->pub_date);
  check.url = std::move(release->url);
  check.signature = std::move(release->signature);
  return check;
}

Result<DownloadedUpdate, UpdaterError> download_update(const UpdaterConfig& config,
                                                       const UpdateCheck& check,
                                                       platform::HttpClient& client) {
  if (auto newer = require_newer(config, check.version); !newer) return fail(newer.error());
  auto url = parse_https_url(check.url);
  if (!url) return fail(std::move(url).error());

  for (int redirects = 0;; ++redirects) {
    auto response =
        send(client, get_request(*url, kPackageDeadline, build::kUpdateMaxPackageBytes));
    if (!response) return fail(std::move(response).error());
    if (is_redirect(response->status)) {
      if (redirects == kMaxRedirects) {
        return fail(UpdaterError{UpdaterErrorKind::TooManyRedirects,
                                 "more than " + std::to_string(kMaxRedirects)});
      }
      const std::string* location = response->header("Location");
      if (location == nullptr) return fail(status_error(response->status));
      auto next = resolve_redirect(*url, *location);
      if (!next) return fail(std::move(next).error());
      url = std::move(next);
      continue;
    }
    if (response->status < 200 || response->status > 299) {
      return fail(status_error(response->status));
    }
    if (auto verified = verify_package(config, check.signature, response->body); !verified) {
      return fail(verified.error());
    }
    return DownloadedUpdate{check.version, std::move(response->body), check.signature};
  }
}

Result<void, UpdaterError> install_update(const UpdaterConfig& config,
                                          const DownloadedUpdate& update,
                                          const RestartHook& restart) {
  if (auto newer = require_newer(config, update.version); !newer) return fail(newer.error());
  if (auto verified = verify_package(config, update.signature, update.bytes); !verified) {
    return fail(verified.error());
  }
  Result<void, UpdaterError> installed;
  switch (config.target.method) {
    case InstallMethod::ReplaceProgram:
      installed = replace_program(config.target.program_path, update.bytes);
      break;
    case InstallMethod::RunInstaller:
      installed = start_installer(config.target.download_dir, update.version, update.bytes,
                                  config.installer_arguments);
      break;
  }
  if (!installed) return installed;
  if (restart) restart();
  return {};
}

Result<void, UpdaterError> download_and_install(const UpdaterConfig& config,
                                                const UpdateCheck& check,
                                                platform::HttpClient& client,
                                                const RestartHook& restart) {
  auto update = download_update(config, check, client);
  if (!update) return fail(std::move(update).error());
  return install_update(config, *update, restart);
}

}  // namespace sorvanelle::updater
