#include "config_builder/xray_proxy_entry.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "base/json_lookup.h"
#include "build_settings.h"
#include "config_builder/entry_lines.h"
#include "config_builder/transport_lines.h"
#include "config_builder/yaml_text.h"

namespace sorvanelle {
namespace {

using Kind = JsonValue::Kind;

std::string_view first_text(std::initializer_list<const JsonValue*> candidates,
                            std::string_view fallback = {}) {
  for (const JsonValue* candidate : candidates) {
    if (const std::string* found = json_string(candidate)) return *found;
  }
  return fallback;
}

std::optional<std::uint64_t> first_number(std::initializer_list<const JsonValue*> candidates) {
  for (const JsonValue* candidate : candidates) {
    if (auto found = json_non_negative_integer(candidate)) return found;
  }
  return std::nullopt;
}

struct Outbound {
  const JsonValue& value;
  const JsonValue* settings;  // any JSON value; lookups on a non-object find nothing
  const JsonValue* stream;    // streamSettings when it is an object
};

std::string protocol_of(const Outbound& out) {
  std::string protocol(
      first_text({json_member(&out.value, "protocol"), json_member(&out.value, "type")}));
  if (protocol == "hysteria") {
    const auto version =
        first_number({json_member(&out.value, "version"), json_member(out.settings, "version"),
                      json_member(&out.value, {"streamSettings", "hysteriaSettings", "version"})});
    if (version == 2u) protocol = "hysteria2";
  }
  return protocol;
}

// The reality and tls lines vless and trojan share; returns the security.
std::string_view append_security_lines(std::string& entry, const JsonValue& stream) {
  const std::string_view security = first_text({json_member(&stream, "security")}, "none");
  if (security == "tls" || security == "reality") append_entry_line(entry, 4, "tls: true");
  if (security == "reality") {
    if (const JsonValue* reality = json_object(json_member(&stream, "realitySettings"))) {
      append_entry_line(entry, 4, "reality-opts:");
      if (const auto* key = json_string(json_member(reality, "publicKey"))) {
        append_quoted_line(entry, 6, "public-key", *key);
      }
      if (const auto* id = json_string(json_member(reality, "shortId"))) {
        append_quoted_line(entry, 6, "short-id", *id);
      }
      if (const auto* fp = json_string(json_member(reality, "fingerprint"))) {
        append_quoted_line(entry, 4, "client-fingerprint", *fp);
      }
      if (const auto* name = json_string(json_member(reality, "serverName"))) {
        append_quoted_line(entry, 4, "servername", *name);
      }
    }
  } else if (security == "tls") {
    if (const JsonValue* tls = json_object(json_member(&stream, "tlsSettings"))) {
      if (const auto* name = json_string(json_member(tls, "serverName"))) {
        append_quoted_line(entry, 4, "servername", *name);
      }
      if (const auto* fp = json_string(json_member(tls, "fingerprint"))) {
        append_quoted_line(entry, 4, "client-fingerprint", *fp);
      }
    }
  }
  return security;
}

void append_vless_transport(std::string& entry, const JsonValue& stream,
                            std::string_view security) {
  const std::string_view network = first_text({json_member(&stream, "network")}, "tcp");
  append_quoted_line(entry, 4, "network", network);
  if (network == "ws") {
    if (const JsonValue* ws = json_object(json_member(&stream, "wsSettings"))) {
      const std::string* host =
          json_string(json_member(json_object(json_member(ws, "headers")), "Host"));
      append_ws_lines(entry, first_text({json_member(ws, "path")}, "/"),
                      host ? std::optional<std::string_view>(*host) : std::nullopt);
    }
  } else if (network == "grpc") {
    if (const JsonValue* grpc = json_object(json_member(&stream, "grpcSettings"))) {
      append_grpc_lines(entry, first_text({json_member(grpc, "serviceName")}));
    }
  } else if (network == "xhttp") {
    if (const JsonValue* xhttp = json_object(json_member(&stream, "xhttpSettings"))) {
      const std::string* host = json_string(json_member(xhttp, "host"));
      append_xhttp_lines(entry,
                         XhttpTransport{
                             .path = first_text({json_member(xhttp, "path")}, "/"),
                             .host = host ? std::optional<std::string_view>(*host) : std::nullopt,
                             .mode = first_text({json_member(xhttp, "mode")}, "auto"),
                             .security = security,
                             .extra = json_object(json_member(xhttp, "extra")),
                         });
    }
  }
}

void append_vless(std::string& entry, const Outbound& out) {
  const JsonValue* user = json_first_element(
      json_member(json_first_element(json_member(out.settings, "vnext")), "users"));
  append_quoted_line(entry, 4, "uuid", first_text({json_member(user, "id")}));
  append_entry_line(entry, 4, "cipher: auto");
  append_entry_line(entry, 4, "udp: true");
  if (!out.stream) return;
  const std::string_view security = append_security_lines(entry, *out.stream);
  append_vless_transport(entry, *out.stream, security);
}

void append_trojan(std::string& entry, const Outbound& out) {
  append_quoted_line(
      entry, 4, "password",
      first_text({json_member(out.settings, "password"),
                  json_member(json_first_element(json_member(out.settings, "servers")), "password"),
                  json_member(&out.value, "password")}));
  append_entry_line(entry, 4, "udp: true");
  if (!out.stream) return;
  const std::string_view security = append_security_lines(entry, *out.stream);
  if (security == "tls" &&
      json_is_true(json_member(out.stream, {"tlsSettings", "allowInsecure"}))) {
    append_entry_line(entry, 4, "skip-cert-verify: true");
  }
}

void append_hysteria2(std::string& entry, const Outbound& out) {
  append_quoted_line(
      entry, 4, "password",
      first_text({json_member(out.settings, "auth"),
                  json_member(out.settings, {"hysteriaSettings", "auth"}),
                  json_member(&out.value, {"streamSettings", "hysteriaSettings", "auth"}),
                  json_member(&out.value, "password")}));
  const JsonValue* tls = json_member(out.stream, "tlsSettings");
  if (const std::string* name = json_string(json_member(tls, "serverName"))) {
    append_quoted_line(entry, 4, "sni", *name);
  }
  if (json_is_true(json_member(tls, "allowInsecure")))
    append_entry_line(entry, 4, "skip-cert-verify: true");
  const JsonValue* mask = json_first_element(json_member(out.stream, {"finalmask", "udp"}));
  const std::string* obfs = json_string(json_member(mask, "type"));
  if (!obfs || obfs->empty()) return;
  append_entry_line(entry, 4, "obfs: " + yaml_bare_or_quoted(*obfs));
  append_quoted_line(entry, 4, "obfs-password",
                     first_text({json_member(mask, {"settings", "password"})},
                                build::kHysteria2DefaultObfsPassword));
}

bool is_proxy_protocol(std::string_view protocol) {
  return protocol == "vless" || protocol == "hysteria" || protocol == "hysteria2" ||
         protocol == "trojan";
}

}  // namespace

Result<std::string, ConfigError> build_proxy_entry_from_xray(const JsonValue& config) {
  const auto unsupported = [] { return fail(ConfigError{ConfigErrorKind::UnsupportedFormat, {}}); };
  if (config.kind != Kind::Object) return unsupported();

  const Outbound out{config, config.find("settings"), json_object(config.find("streamSettings"))};
  const std::string protocol = protocol_of(out);
  if (protocol.empty()) {
    // A whole configuration: the first outbound that can carry traffic,
    // recognised by its "protocol" only (an element's "type" is not taken).
    if (const JsonValue* outbounds = config.find("outbounds");
        outbounds && outbounds->kind == Kind::Array) {
      for (const JsonValue& candidate : outbounds->items) {
        const std::string* named = json_string(candidate.find("protocol"));
        if (named && is_proxy_protocol(*named)) return build_proxy_entry_from_xray(candidate);
      }
    }
    return unsupported();
  }

  const JsonValue* settings = out.settings;
  const JsonValue* vnext = json_first_element(json_member(settings, "vnext"));
  const JsonValue* servers = json_first_element(json_member(settings, "servers"));
  std::string entry;
  entry.reserve(512);
  append_entry_head(entry, yaml_bare_or_quoted(protocol),
                    first_text({json_member(&config, "server"), json_member(settings, "server"),
                                json_member(vnext, "address"), json_member(servers, "address"),
                                json_member(settings, "address")}),
                    first_number({json_member(&config, "server_port"), json_member(&config, "port"),
                                  json_member(settings, "port"), json_member(vnext, "port"),
                                  json_member(servers, "port")})
                        .value_or(0));
  if (protocol == "vless") {
    append_vless(entry, out);
  } else if (protocol == "trojan") {
    append_trojan(entry, out);
  } else if (protocol == "hysteria2") {
    append_hysteria2(entry, out);
  }
  return entry;
}

}  // namespace sorvanelle
