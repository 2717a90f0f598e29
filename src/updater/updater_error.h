#pragma once
// Why an update was refused or failed. The page receives the display text
// and shows it as it is.

#include <string>

namespace sorvanelle::updater {

enum class UpdaterErrorKind {
  InvalidSettings,    // the built-in endpoint or key cannot be used
  InsecureUrl,        // a plain-http (or other non-https) address
  InvalidUrl,         // an address that is not a usable https URL
  Request,            // no answer from the host: connection, TLS, time-out
  HttpStatus,         // an answer outside 200-299 that is not a usable redirect
  TooManyRedirects,   // the package download went round too many redirects
  InvalidManifest,    // the manifest is not the JSON record we expect
  NoPlatform,         // the manifest offers nothing for this platform
  NotNewer,           // the release offered is this version or an older one
  InvalidSignature,   // the signature text is malformed
  WrongKey,           // signed, but not with the key this program trusts
  SignatureMismatch,  // the bytes or the trusted comment do not match the signature
  Install,            // writing or starting the new program failed
};

struct UpdaterError {
  UpdaterErrorKind kind = UpdaterErrorKind::Install;
  std::string detail;  // may be empty
};

// "<fixed text>: <detail>", or the fixed text alone when there is no detail.
std::string updater_error_text(const UpdaterError& error);

}  // namespace sorvanelle::updater
