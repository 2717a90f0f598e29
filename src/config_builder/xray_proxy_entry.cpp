#include "config_builder/xray_proxy_entry.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "build_settings.h"
#include "config_builder/entry_lines.h"
#include "config_builder/transport_lines.h"
#include "config_builder/yaml_text.h"

namespace sorvanelle {
namespace {

using Kind = JsonValue::Kind;

// Lookups that tolerate a missing or mistyped step: a field of the wrong
// type counts as absent, so a hand-edited configuration never fails here.
const JsonValue* member(const JsonValue* value, std::string_view key) {
  return value ? value->find(key) : nullptr;
}

const JsonValue* member(const JsonValue* value, std::initializer_list<std::string_view> path) {
  for (auto key : path) value = member(value, key);
  return value;
}

const JsonValue* object(const JsonValue* value) {
  return value && value->kind == Kind::Object ? value : nullptr;
}

// Xray's "vnext[0]": the first element of a non-empty array.
const JsonValue* first_element(const JsonValue* value) {
  return value && value->kind == Kind::Array && !value->items.empty() ? &value->items.front()
                                                                      : nullptr;
}

const std::string* text(const JsonValue* value) {
  return value && value->kind == Kind::String ? &value->text : nullptr;
}

std::optional<std::uint64_t> number(const JsonValue* value) {
  if (!value) return std::nullopt;
  if (value->kind == Kind::Integer && value->integer >= 0) {
    return static_cast<std::uint64_t>(value->integer);
  }
  if (value->kind == Kind::Unsigned) return value->unsigned_;
  return std::nullopt;
}

bool is_true(const JsonValue* value) {
  return value && value->kind == Kind::Bool && value->boolean;
}

std::string_view first_text(std::initializer_list<const JsonValue*> candidates,
                            std::string_view fallback = {}) {
  for (const JsonValue* candidate : candidates) {
    if (const std::string* found = text(candidate)) return *found;
  }
  return fallback;
}

std::optional<std::uint64_t> first_number(std::initializer_list<const JsonValue*> candidates) {
  for (const JsonValue* candidate : candidates) {
    if (auto found = number(candidate)) return found;
  }
  return std::nullopt;
}

struct Outbound {
  const JsonValue& value;
  const JsonValue* settings;  // any JSON value; lookups on a non-object find nothing
  const JsonValue* stream;    // streamSettings when it is an object
};

std::string protocol_of(const Outbound& out) {
  std::string protocol(first_text({member(&out.value, "protocol"), member(&out.value, "type")}));
  if (protocol == "hysteria") {
    const auto version =
        first_number({member(&out.value, "version"), member(out.settings, "version"),
                      member(&out.value, {"streamSettings", "hysteriaSettings", "version"})});
    if (version == 2u) protocol = "hysteria2";
  }
  return protocol;
}

// The reality and tls lines vless and trojan share; returns the security.
std::string_view append_security_lines(std::string& entry, const JsonValue& stream) {
  const std::string_view security = first_text({member(&stream, "security")}, "none");
  if (security == "tls" || security == "reality") append_entry_line(entry, 4, "tls: true");
  if (security == "reality") {
    if (const JsonValue* reality = object(member(&stream, "realitySettings"))) {
      append_entry_line(entry, 4, "reality-opts:");
      if (const auto* key = text(member(reality, "publicKey"))) {
        append_quoted_line(entry, 6, "public-key", *key);
      }
      if (const auto* id = text(member(reality, "shortId"))) {
        append_quoted_line(entry, 6, "short-id", *id);
      }
      if (const auto* fp = text(member(reality, "fingerprint"))) {
        append_quoted_line(entry, 4, "client-fingerprint", *fp);
      }
      if (const auto* name = text(member(reality, "serverName"))) {
        append_quoted_line(entry, 4, "servername", *name);
      }
    }
  } else if (security == "tls") {
    if (const JsonValue* tls = object(member(&stream, "tlsSettings"))) {
      if (const auto* name = text(member(tls, "serverName"))) {
        append_quoted_line(entry, 4, "servername", *name);
      }
      if (const auto* fp = text(member(tls, "fingerprint"))) {
        append_quoted_line(entry, 4, "client-fingerprint", *fp);
      }
    }
  }
  return security;
}

void append_vless_transport(std::string& entry, const JsonValue& stream,
                            std::string_view security) {
  const std::string_view network = first_text({member(&stream, "network")}, "tcp");
  append_quoted_line(entry, 4, "network", network);
  if (network == "ws") {
    if (const JsonValue* ws = object(member(&stream, "wsSettings"))) {
      const std::string* host = text(member(object(member(ws, "headers")), "Host"));
      append_ws_lines(entry, first_text({member(ws, "path")}, "/"),
                      host ? std::optional<std::string_view>(*host) : std::nullopt);
    }
  } else if (network == "grpc") {
    if (const JsonValue* grpc = object(member(&stream, "grpcSettings"))) {
      append_grpc_lines(entry, first_text({member(grpc, "serviceName")}));
    }
  } else if (network == "xhttp") {
    if (const JsonValue* xhttp = object(member(&stream, "xhttpSettings"))) {
      const std::string* host = text(member(xhttp, "host"));
      append_xhttp_lines(entry,
                         XhttpTransport{
                             .path = first_text({member(xhttp, "path")}, "/"),
                             .host = host ? std::optional<std::string_view>(*host) : std::nullopt,
                             .mode = first_text({member(xhttp, "mode")}, "auto"),
                             .security = security,
                             .extra = object(member(xhttp, "extra")),
                         });
    }
  }
}

void append_vless(std::string& entry, const Outbound& out) {
  const JsonValue* user =
      first_element(member(first_element(member(out.settings, "vnext")), "users"));
  append_quoted_line(entry, 4, "uuid", first_text({member(user, "id")}));
  append_entry_line(entry, 4, "cipher: auto");
  append_entry_line(entry, 4, "udp: true");
  if (!out.stream) return;
  const std::string_view security = append_security_lines(entry, *out.stream);
  append_vless_transport(entry, *out.stream, security);
}

void append_trojan(std::string& entry, const Outbound& out) {
  append_quoted_line(entry, 4, "password",
                     first_text({member(out.settings, "password"),
                                 member(first_element(member(out.settings, "servers")), "password"),
                                 member(&out.value, "password")}));
  append_entry_line(entry, 4, "udp: true");
  if (!out.stream) return;
  const std::string_view security = append_security_lines(entry, *out.stream);
  if (security == "tls" && is_true(member(out.stream, {"tlsSettings", "allowInsecure"}))) {
    append_entry_line(entry, 4, "skip-cert-verify: true");
  }
}

void append_hysteria2(std::string& entry, const Outbound& out) {
  append_quoted_line(
      entry, 4, "password",
      first_text({member(out.settings, "auth"), member(out.settings, {"hysteriaSettings", "auth"}),
                  member(&out.value, {"streamSettings", "hysteriaSettings", "auth"}),
                  member(&out.value, "password")}));
  const JsonValue* tls = member(out.stream, "tlsSettings");
  if (const std::string* name = text(member(tls, "serverName"))) {
    append_quoted_line(entry, 4, "sni", *name);
  }
  if (is_true(member(tls, "allowInsecure"))) append_entry_line(entry, 4, "skip-cert-verify: true");
  const JsonValue* mask = first_element(member(out.stream, {"finalmask", "udp"}));
  const std::string* obfs = text(member(mask, "type"));
  if (!obfs || obfs->empty()) return;
  append_entry_line(entry, 4, "obfs: " + yaml_bare_or_quoted(*obfs));
  append_quoted_line(
      entry, 4, "obfs-password",
      first_text({member(mask, {"settings", "password"})}, build::kHysteria2DefaultObfsPassword));
}

bool is_proxy_protocol(std::string_view protocol) {
  return protocol == "vless" || protocol == "hysteria" || protocol == "hysteria2" ||
         protocol == "trojan";
}

}  // namespace

Result<std::string, ConfigError> build_proxy_entry_from_xray(const JsonValue& config) {
  const auto unsupported = [] { return fail(ConfigError{ConfigErrorKind::UnsupportedFormat, {}}); };
  if (config.kind != Kind::Object) return unsupported();

  const Outbound out{config, config.find("settings"), object(config.find("streamSettings"))};
  const std::string protocol = protocol_of(out);
  if (protocol.empty()) {
    // A whole configuration: the first outbound that can carry traffic,
    // recognised by its "protocol" only (an element's "type" is not taken).
    if (const JsonValue* outbounds = config.find("outbounds");
        outbounds && outbounds->kind == Kind::Array) {
      for (const JsonValue& candidate : outbounds->items) {
        const std::string* named = text(candidate.find("protocol"));
        if (named && is_proxy_protocol(*named)) return build_proxy_entry_from_xray(candidate);
      }
    }
    return unsupported();
  }

  const JsonValue* settings = out.settings;
  const JsonValue* vnext = first_element(member(settings, "vnext"));
  const JsonValue* servers = first_element(member(settings, "servers"));
  std::string entry;
  entry.reserve(512);
  append_entry_head(
      entry, yaml_bare_or_quoted(protocol),
      first_text({member(&config, "server"), member(settings, "server"), member(vnext, "address"),
                  member(servers, "address"), member(settings, "address")}),
      first_number({member(&config, "server_port"), member(&config, "port"),
                    member(settings, "port"), member(vnext, "port"), member(servers, "port")})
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
