#include "config_builder/transport_lines.h"

#include "config_builder/entry_lines.h"

namespace sorvanelle {
namespace {

// Xray's "auto" is settled here rather than passed on: one stream under
// reality, split uploads otherwise, which is what the servers expect.
std::string_view written_xhttp_mode(std::string_view mode, std::string_view security) {
  if (mode != "auto") return mode;
  return security == "reality" ? "stream-one" : "packet-up";
}

// Floats and numbers beyond int64 are left out rather than rounded into a
// different count.
const JsonValue* integer_member(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value && value->kind == JsonValue::Kind::Integer ? value : nullptr;
}

void append_integer_line(std::string& entry, int indent, std::string_view key,
                         const JsonValue& value) {
  append_entry_line(entry, indent, std::string(key) + ": " + std::to_string(value.integer));
}

// Sizes and ranges may be given as "100-1000" or as a plain count.
void append_text_or_integer(std::string& entry, int indent, std::string_view key,
                            const JsonValue& object, std::string_view json_key) {
  const JsonValue* value = object.find(json_key);
  if (!value) return;
  if (value->kind == JsonValue::Kind::String) {
    append_quoted_line(entry, indent, key, value->text);
  } else if (value->kind == JsonValue::Kind::Integer) {
    append_integer_line(entry, indent, key, *value);
  }
}

void append_extra_lines(std::string& entry, const JsonValue& extra) {
  if (const JsonValue* no_sse = extra.find("noSSEHeader");
      no_sse && no_sse->kind == JsonValue::Kind::Bool) {
    append_entry_line(entry, 6, no_sse->boolean ? "no-sse-header: true" : "no-sse-header: false");
  }
  append_text_or_integer(entry, 6, "x-padding-bytes", extra, "xPaddingBytes");
  if (const JsonValue* posts = integer_member(extra, "scMaxBufferedPosts")) {
    append_integer_line(entry, 6, "sc-max-buffered-posts", *posts);
  }
  append_text_or_integer(entry, 6, "sc-max-each-post-bytes", extra, "scMaxEachPostBytes");
  append_text_or_integer(entry, 6, "sc-stream-up-server-secs", extra, "scStreamUpServerSecs");
  const JsonValue* xmux = extra.find("xmux");
  if (!xmux || xmux->kind != JsonValue::Kind::Object) return;
  append_entry_line(entry, 6, "reuse-settings:");
  append_text_or_integer(entry, 8, "max-concurrency", *xmux, "maxConcurrency");
  if (const JsonValue* times = integer_member(*xmux, "cMaxReuseTimes")) {
    append_integer_line(entry, 8, "c-max-reuse-times", *times);
  }
  append_text_or_integer(entry, 8, "h-max-reusable-secs", *xmux, "hMaxReusableSecs");
}

}  // namespace

void append_ws_lines(std::string& entry, std::string_view path,
                     std::optional<std::string_view> host) {
  append_entry_line(entry, 4, "ws-opts:");
  append_quoted_line(entry, 6, "path", path);
  if (host) {
    append_entry_line(entry, 6, "headers:");
    append_quoted_line(entry, 8, "Host", *host);
  }
}

void append_grpc_lines(std::string& entry, std::string_view service_name) {
  append_entry_line(entry, 4, "grpc-opts:");
  append_quoted_line(entry, 6, "grpc-service-name", service_name);
}

void append_xhttp_lines(std::string& entry, const XhttpTransport& xhttp) {
  append_entry_line(entry, 4, "xhttp-opts:");
  append_quoted_line(entry, 6, "path", xhttp.path);
  if (xhttp.host) append_quoted_line(entry, 6, "host", *xhttp.host);
  append_quoted_line(entry, 6, "mode", written_xhttp_mode(xhttp.mode, xhttp.security));
  if (xhttp.extra && xhttp.extra->kind == JsonValue::Kind::Object) {
    append_extra_lines(entry, *xhttp.extra);
  }
}

}  // namespace sorvanelle
