#pragma once
// The transport blocks of a vless entry. Share links and Xray outbounds name
// the same settings differently, but the core must see one form whichever
// source a host came from.

#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"

namespace sorvanelle {

// "ws-opts:" with the path and, when `host` is given, a Host header.
void append_ws_lines(std::string& entry, std::string_view path,
                     std::optional<std::string_view> host);

// "grpc-opts:" with the service name (possibly empty).
void append_grpc_lines(std::string& entry, std::string_view service_name);

struct XhttpTransport {
  std::string_view path;                 // "/" when the source names none
  std::optional<std::string_view> host;  // no host line when absent
  std::string_view mode;                 // as given, "auto" when the source names none
  std::string_view security;             // decides what "auto" becomes
  const JsonValue* extra = nullptr;      // the "extra" object, or nullptr
};

// "xhttp-opts:" with path, host, mode and the lines of the "extra" object.
void append_xhttp_lines(std::string& entry, const XhttpTransport& xhttp);

}  // namespace sorvanelle
