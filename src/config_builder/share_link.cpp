#include "config_builder/share_link.h"

#include <array>
#include <optional>

#include "base/port_text.h"
#include "config_builder/share_link_schemes.h"

namespace sorvanelle {
namespace {

Failure<ConfigError> malformed(std::string detail) {
  return fail(ConfigError{ConfigErrorKind::MalformedShareLink, std::move(detail)});
}

}  // namespace

Result<ShareLink, ConfigError> read_share_link(std::string_view link) {
  ShareLink out;
  const auto scheme = scheme_the_writer_builds(link);
  if (!scheme) return fail(ConfigError{ConfigErrorKind::UnsupportedFormat, {}});
  out.scheme = scheme->scheme;
  std::string_view rest = link.substr(scheme->prefix_length);

  // Cut the name from the whole link, not only from the query: clients share
  // "trojan://pw@host:443#Name" without a query, and the name would otherwise
  // end up in the port.
  rest = rest.substr(0, rest.find('#'));

  std::string_view endpoint = rest;
  std::string_view query;
  if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
    endpoint = rest.substr(0, q);
    query = rest.substr(q + 1);
  } else if (out.scheme == LinkScheme::Vless) {
    return malformed("missing query");
  }

  const std::size_t at = endpoint.rfind('@');
  if (at == std::string_view::npos) {
    return malformed(out.scheme == LinkScheme::Vless ? "missing user or endpoint"
                                                     : "missing auth or endpoint");
  }
  const std::string_view user = endpoint.substr(0, at);
  const std::string_view host_and_port = endpoint.substr(at + 1);

  const std::size_t colon = host_and_port.rfind(':');
  if (colon == std::string_view::npos) return malformed("missing server port");
  std::string_view port_text = host_and_port.substr(colon + 1);
  // "host:443/?..." is how URL-minded clients write a link with no path.
  if (port_text.ends_with('/')) port_text.remove_suffix(1);
  const auto port = parse_port_text(port_text, LeadingPlus::Allowed);
  if (!port) return malformed("invalid server port");

  out.host = std::string(host_and_port.substr(0, colon));
  out.port = *port;
  out.query = parse_link_query(query);
  // "+" is an ordinary character of a password; only query texts use it for
  // a space.
  out.user = out.scheme == LinkScheme::Vless ? std::string(user)
                                             : decode_link_component(user, LinkDecoding::Percent);
  return out;
}

}  // namespace sorvanelle
