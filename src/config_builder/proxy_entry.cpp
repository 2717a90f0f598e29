#include "config_builder/proxy_entry.h"

#include <initializer_list>
#include <optional>

#include "base/json_reader.h"
#include "base/link_component.h"
#include "base/white_space.h"
#include "build_settings.h"
#include "config_builder/entry_lines.h"
#include "config_builder/share_link.h"
#include "config_builder/transport_lines.h"
#include "config_builder/xray_proxy_entry.h"

namespace sorvanelle {
namespace {

const std::string* query_value(const LinkQuery& query, std::string_view key) {
  const auto it = query.find(key);
  return it == query.end() ? nullptr : &it->second;
}

// The first key present, even with an empty value.
const std::string* first_query_value(const LinkQuery& query,
                                     std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    if (const std::string* value = query_value(query, key)) return value;
  }
  return nullptr;
}

std::string_view query_value_or(const LinkQuery& query, std::string_view key,
                                std::string_view fallback) {
  const std::string* value = query_value(query, key);
  return value ? std::string_view(*value) : fallback;
}

bool is_yes(const std::string* flag) {
  return flag && (*flag == "1" || *flag == "true");
}

void append_hysteria2(std::string& entry, const ShareLink& link) {
  const LinkQuery& q = link.query;
  append_quoted_line(entry, 4, "password", link.user);
  if (is_yes(query_value(q, "insecure"))) append_entry_line(entry, 4, "skip-cert-verify: true");
  append_quoted_line(entry, 4, "sni", query_value_or(q, "sni", link.host));
  // Hysteria 2 has one obfuscation, salamander, so the value of "obfs" only
  // says whether to use it.
  if (const std::string* obfs = query_value(q, "obfs"); obfs && !obfs->empty()) {
    append_entry_line(entry, 4, "obfs: salamander");
    const std::string* password =
        first_query_value(q, {"obfs-password", "obfs_password", "obfs-param"});
    append_quoted_line(entry, 4, "obfs-password",
                       password ? std::string_view(*password)
                                : std::string_view(build::kHysteria2DefaultObfsPassword));
  }
}

void append_vless_transport(std::string& entry, const ShareLink& link, std::string_view network,
                            std::string_view security) {
  const LinkQuery& q = link.query;
  const std::string* host = first_query_value(q, {"host", "sni"});
  const auto host_view = host ? std::optional<std::string_view>(*host) : std::nullopt;
  if (network == "ws") {
    append_ws_lines(entry, query_value_or(q, "path", "/"), host_view);
  } else if (network == "grpc") {
    const std::string* service = first_query_value(q, {"serviceName", "service"});
    append_grpc_lines(entry, service ? std::string_view(*service) : std::string_view());
  } else if (network == "xhttp") {
    // A bad "extra" only loses its own lines: the link still connects with
    // the defaults.
    std::optional<JsonValue> extra;
    if (const std::string* text = query_value(q, "extra")) {
      if (auto parsed = parse_json(*text)) extra = std::move(parsed).value();
    }
    append_xhttp_lines(entry, XhttpTransport{
                                  .path = query_value_or(q, "path", "/"),
                                  .host = host_view,
                                  .mode = query_value_or(q, "mode", "auto"),
                                  .security = security,
                                  .extra = extra ? &*extra : nullptr,
                              });
  }
}

void append_vless(std::string& entry, const ShareLink& link) {
  const LinkQuery& q = link.query;
  const std::string_view security = query_value_or(q, "security", "none");
  append_quoted_line(entry, 4, "uuid", link.user);
  append_entry_line(entry, 4, "cipher: auto");
  append_entry_line(entry, 4, "udp: true");
  const bool tls = security == "tls" || security == "reality";
  append_entry_line(entry, 4, tls ? "tls: true" : "tls: false");
  if (security == "reality") {
    append_entry_line(entry, 4, "reality-opts:");
    if (const std::string* key = query_value(q, "pbk")) {
      append_quoted_line(entry, 6, "public-key", *key);
    }
    if (const std::string* id = query_value(q, "sid")) {
      append_quoted_line(entry, 6, "short-id", *id);
    }
  }
  const std::string_view network = query_value_or(q, "type", "tcp");
  append_quoted_line(entry, 4, "network", network);
  append_vless_transport(entry, link, network, security);
  if (const std::string* sni = query_value(q, "sni")) {
    append_quoted_line(entry, 4, "servername", *sni);
  }
  if (const std::string* flow = query_value(q, "flow")) {
    append_quoted_line(entry, 4, "flow", *flow);
  }
  if (const std::string* fp = query_value(q, "fp")) {
    append_quoted_line(entry, 4, "client-fingerprint", *fp);
  }
}

void append_trojan(std::string& entry, const ShareLink& link) {
  const LinkQuery& q = link.query;
  append_quoted_line(entry, 4, "password", link.user);
  append_entry_line(entry, 4, "udp: true");
  append_quoted_line(entry, 4, "sni", query_value_or(q, "sni", link.host));
  if (is_yes(first_query_value(q, {"insecure", "allowInsecure"}))) {
    append_entry_line(entry, 4, "skip-cert-verify: true");
  }
  const std::string* alpn = query_value(q, "alpn");
  if (!alpn) return;
  append_entry_line(entry, 4, "alpn:");
  // Links in the wild encode the list twice ("h2%252Chttp%252F1.1").
  const std::string list = decode_link_component(*alpn, LinkDecoding::Form);
  std::string_view rest = list;
  while (true) {
    const std::size_t comma = rest.find(',');
    append_quoted_item(entry, 6, trim_white_space(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

Result<std::string, ConfigError> build_proxy_entry(std::string_view raw) {
  const std::string_view text = trim_white_space(raw);
  if (text.starts_with('{')) {
    auto config = parse_json(text);
    if (!config) return fail(ConfigError{ConfigErrorKind::InvalidJson, config.error().text()});
    return build_proxy_entry_from_xray(*config);
  }
  auto link = read_share_link(text);
  if (!link) return fail(std::move(link).error());

  std::string entry;
  entry.reserve(512);
  switch (link->scheme) {
    case LinkScheme::Hysteria2:
      append_entry_head(entry, "hysteria2", link->host, link->port);
      append_hysteria2(entry, *link);
      break;
    case LinkScheme::Vless:
      append_entry_head(entry, "vless", link->host, link->port);
      append_vless(entry, *link);
      break;
    case LinkScheme::Trojan:
      append_entry_head(entry, "trojan", link->host, link->port);
      append_trojan(entry, *link);
      break;
  }
  return entry;
}

}  // namespace sorvanelle
