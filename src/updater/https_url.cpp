#include "updater/https_url.h"

#include <charconv>

#include "base/ascii_case.h"
#include "base/port_text.h"

namespace sorvanelle::updater {
namespace {

bool visible_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      return false;
    }
  }
  return true;
}

UpdaterError invalid(std::string_view url) {
  return {UpdaterErrorKind::InvalidUrl, std::string(url)};
}

bool valid_name(std::string_view host) {
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return !host.empty() && host.front() != '.' && host.front() != '-';
}

bool valid_ipv6(std::string_view host) {
  if (host.size() < 2) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// A path must start with "/"; a bare query gets the root path.
std::string path_of(std::string_view rest) {
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    rest = rest.substr(0, hash);
  }
  if (rest.empty()) return "/";
  if (rest.front() == '?') return "/" + std::string(rest);
  return std::string(rest);
}

}  // namespace

std::string HttpsUrl::text() const {
  std::string out = "https://";
  out += host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != 443) out += ":" + std::to_string(port);
  return out + path_and_query;
}

Result<HttpsUrl, UpdaterError> parse_https_url(std::string_view text) {
  constexpr std::string_view kScheme = "https://";
  if (!starts_with_ignoring_ascii_case(text, kScheme)) {
    return fail(UpdaterError{UpdaterErrorKind::InsecureUrl, std::string(text)});
  }
  if (!visible_ascii(text)) return fail(invalid(text));
  const std::string_view rest = text.substr(kScheme.size());
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority.find('@') != std::string_view::npos) return fail(invalid(text));

  HttpsUrl url;
  std::string_view port_text;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail(invalid(text));
    for (char c : authority.substr(1, close - 1)) url.host += ascii_to_lower(c);
    if (!valid_ipv6(url.host)) return fail(invalid(text));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail(invalid(text));
      port_text = after.substr(1);
      if (port_text.empty()) return fail(invalid(text));
    }
  } else {
    const std::size_t colon = authority.find(':');
    for (char c : authority.substr(0, colon)) url.host += ascii_to_lower(c);
    if (!valid_name(url.host)) return fail(invalid(text));
    if (colon != std::string_view::npos) {
      port_text = authority.substr(colon + 1);
      if (port_text.empty()) return fail(invalid(text));
    }
  }
  if (!port_text.empty()) {
    const auto port = parse_port_text(port_text);
    if (!port || *port == 0) return fail(invalid(text));
    url.port = *port;
  }
  url.path_and_query = path_of(
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end));
  return url;
}

Result<HttpsUrl, UpdaterError> resolve_redirect(const HttpsUrl& base, std::string_view location) {
  if (location.starts_with('/') && !location.starts_with("//")) {
    if (!visible_ascii(location)) return fail(invalid(location));
    HttpsUrl next = base;
    next.path_and_query = path_of(location);
    return next;
  }
  if (starts_with_ignoring_ascii_case(location, "https://") ||
      starts_with_ignoring_ascii_case(location, "http://")) {
    return parse_https_url(location);
  }
  return fail(invalid(location));
}

}  // namespace sorvanelle::updater
