#include "subscription/line_hosts.h"

#include <array>
#include <string>

#include "base/link_component.h"
#include "base/text_case.h"
#include "base/white_space.h"
#include "config_builder/share_link_schemes.h"
#include "subscription/country_names.h"
#include "subscription/host_kind.h"
#include "subscription/host_naming.h"
#include "subscription/raw_config.h"
#include "subscription/text_decoders.h"
#include "subscription/text_lines.h"

namespace sorvanelle {
namespace {

// The name a link gives, or "<host> #<n>" for a link without one, so that a
// list of nameless links to one address still tells its entries apart.
std::string share_link_name_text(std::string_view link, std::string_view after_scheme,
                                 std::size_t index) {
  if (const std::size_t hash = link.find('#'); hash != std::string_view::npos) {
    std::string name = percent_decode_form(link.substr(hash + 1));
    if (!trim_white_space(name).empty()) return name;
  }
  std::string_view host = after_scheme;
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    host.remove_prefix(at + 1);
  }
  host = host.substr(0, host.find_first_of("?/:"));
  return std::string(host.empty() ? "server" : host) + " #" + std::to_string(index + 1);
}

std::string share_link_protocol(std::string_view link, const std::string& scheme) {
  const std::size_t question = link.find('?');
  if (question != std::string_view::npos) {
    std::string_view query = link.substr(question + 1);
    query = query.substr(0, query.find('#'));
    const auto type = link_query_value(query, "type");
    if (type && !trim_white_space(*type).empty()) {
      const std::string lower = ascii_lower(*type);
      if (lower != "tcp" && lower != "raw") {
        const std::string upper = ascii_upper(*type);
        return scheme + " | " + upper + " | " + (upper == "XHTTP" ? "XRAY" : "SUB");
      }
    }
  }
  return scheme + " | SUB";
}

// The fields every line reader fills the same way from a name text.
HostSnapshot host_named(std::string_view name_text, std::string_view raw, std::size_t index) {
  NamedCountry named = detect_country_from_name(name_text);
  HostSnapshot host;
  host.kind = classify_host_kind(named.name);
  host.group = classify_host_group("", "", named.name);
  host.id = host_id_slug(named.name, index);
  host.description = server_description_of(raw, host.kind);
  host.cityLabel = country_name_en(named.code);
  host.name = std::move(named.name);
  host.countryCode = std::move(named.code);
  host.rawConfig = std::string(raw);
  return host;
}

}  // namespace

std::optional<HostSnapshot> host_from_share_link(std::string_view link, std::size_t index) {
  const std::size_t separator = link.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const auto scheme = listed_scheme_name(link.substr(0, separator));
  if (!scheme) return std::nullopt;
  const std::string name = share_link_name_text(link, link.substr(separator + 3), index);
  HostSnapshot host = host_named(name, link, index);
  host.protocol = share_link_protocol(link, *scheme);
  return host;
}

std::optional<std::string> share_link_protocol_of(std::string_view link) {
  const std::size_t separator = link.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const auto scheme = listed_scheme_name(link.substr(0, separator));
  if (!scheme) return std::nullopt;
  return share_link_protocol(link, *scheme);
}

std::optional<HostSnapshot> host_from_clash_line(std::string_view line, std::size_t index) {
  std::string_view rest = trim_leading_white_space(line);
  if (rest.substr(0, 7) == "- name:") {
    rest.remove_prefix(7);
  } else if (rest.substr(0, 5) == "name:") {
    rest.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  rest = trim_white_space(rest);
  const std::size_t first = rest.find_first_not_of("\"'");
  if (first == std::string_view::npos) return std::nullopt;
  rest = rest.substr(first, rest.find_last_not_of("\"'") - first + 1);
  HostSnapshot host = host_named(rest, line, index);
  host.protocol = "CLASH | SUB";
  return host;
}

}  // namespace sorvanelle
