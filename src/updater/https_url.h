#pragma once
// The update addresses: the built-in manifest endpoint, the package URL the
// manifest names and the targets of the redirects met on the way. Only https
// is accepted, and only URLs whose parts go to the HTTP client unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/updater_error.h"

namespace sorvanelle::updater {

struct HttpsUrl {
  std::string host;  // lower case; an IPv6 literal without brackets
  std::uint16_t port = 443;
  std::string path_and_query = "/";  // the fragment, if any, is dropped

  std::string text() const;  // "https://host[:port]/path"
};

// Refuses with InsecureUrl a URL of any other scheme (a plain "http://" one
// included), and with InvalidUrl a URL with user information, an empty or
// malformed host, a bad port, or a byte outside visible ASCII.
Result<HttpsUrl, UpdaterError> parse_https_url(std::string_view text);

// The target of a redirect from `base`: an absolute URL, parsed as above, or
// a path starting with a single "/" on the same host and port. Other relative
// forms are refused: the update host has no reason to send them.
Result<HttpsUrl, UpdaterError> resolve_redirect(const HttpsUrl& base, std::string_view location);

}  // namespace sorvanelle::updater
