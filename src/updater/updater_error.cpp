#include "updater/updater_error.h"

#include <string_view>

namespace sorvanelle::updater {
namespace {

// A switch without default, so that a new kind without a text is a warning.
std::string_view fixed_text(UpdaterErrorKind kind) {
  switch (kind) {
    case UpdaterErrorKind::InvalidSettings:
      return "invalid updater settings";
    case UpdaterErrorKind::InsecureUrl:
      return "update URL must use https";
    case UpdaterErrorKind::InvalidUrl:
      return "invalid update URL";
    case UpdaterErrorKind::Request:
      return "failed to reach the update host";
    case UpdaterErrorKind::HttpStatus:
      return "update host answered an error";
    case UpdaterErrorKind::TooManyRedirects:
      return "too many redirects while downloading the update";
    case UpdaterErrorKind::InvalidManifest:
      return "invalid update manifest";
    case UpdaterErrorKind::NoPlatform:
      return "no update for this platform";
    case UpdaterErrorKind::NotNewer:
      return "no newer version available";
    case UpdaterErrorKind::InvalidSignature:
      return "invalid update signature";
    case UpdaterErrorKind::WrongKey:
      return "update is not signed with the trusted key";
    case UpdaterErrorKind::SignatureMismatch:
      return "update does not match its signature";
    case UpdaterErrorKind::Install:
      return "failed to install update";
  }
  return "update failed";
}

}  // namespace

std::string updater_error_text(const UpdaterError& error) {
  std::string text(fixed_text(error.kind));
  if (!error.detail.empty()) text.append(": ").append(error.detail);
  return text;
}

}  // namespace sorvanelle::updater
