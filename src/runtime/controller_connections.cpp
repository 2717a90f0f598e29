#include "runtime/controller_connections.h"

#include <chrono>
#include <filesystem>

#include "base/json_reader.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "core/core_paths.h"
#include "platform/http_client.h"
#include "platform/read_file.h"
#include "runtime/core_runtime.h"

namespace sorvanelle {
namespace {

constexpr std::chrono::milliseconds kControllerDeadline{3'000};

std::string_view strip_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// The header value is sent as it stands, so a byte that could end the header
// line or start another must never reach it.
bool fits_header_value(std::string_view secret) {
  for (const char c : secret) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) return false;
  }
  return true;
}

// Client texts come from the library and never quote headers; this keeps it so
// should one ever start to.
std::string without_secret(std::string text, std::string_view secret) {
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

Result<std::string, ControllerError> secret_of_mode(App& app, const std::string& mode) {
  const ControllerError missing{ControllerErrorKind::MissingSecret, ""};
  // Unlike core_config_path, no temporary-folder fallback: the core was started
  // from the core folder, and a file elsewhere holds no secret of it.
  auto dir = core_dir(app);
  if (!dir) return fail(missing);
  auto text = platform::read_file(*dir / ("mihomo-" + mode + ".yaml"));
  if (!text || !is_valid_utf8(*text)) return fail(missing);
  auto secret = read_controller_secret(*text);
  if (!secret) return fail(missing);
  return std::move(*secret);
}

}  // namespace

std::string controller_error_text(const ControllerError& error) {
  switch (error.kind) {
    case ControllerErrorKind::NotRunning:
      return "Core is not running";
    case ControllerErrorKind::NoActiveMode:
      return "Core is not running in an active mode";
    case ControllerErrorKind::MissingSecret:
      return "Failed to retrieve Mihomo API secret key from configuration";
    case ControllerErrorKind::Send:
      return "Failed to send query to Mihomo API: " + error.detail;
    case ControllerErrorKind::Parse:
      return "Failed to parse Mihomo API response: " + error.detail;
  }
  return "Failed to send query to Mihomo API: " + error.detail;
}

std::optional<std::string> read_controller_secret(std::string_view config_text) {
  constexpr std::string_view kKey = "secret:";
  while (!config_text.empty()) {
    const std::size_t end = config_text.find('\n');
    const std::string_view line = trim_white_space(config_text.substr(0, end));
    config_text = end == std::string_view::npos ? std::string_view{} : config_text.substr(end + 1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = trim_white_space(line.substr(kKey.size()));
    value = strip_char(strip_char(value, '"'), '\'');
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

Result<JsonValue, ControllerError> get_network_connections(App& app, CoreRuntimeState& state) {
  const CoreRuntimeStatus status = check_runtime(app, state);
  if (!status.running) return fail(ControllerError{ControllerErrorKind::NotRunning, ""});
  // The runtime only ever holds "proxy" or "tun"; anything else would name a
  // file that is not a prepared configuration.
  if (status.mode != "proxy" && status.mode != "tun") {
    return fail(ControllerError{ControllerErrorKind::NoActiveMode, ""});
  }
  auto secret = secret_of_mode(app, status.mode);
  if (!secret) return fail(std::move(secret).error());
  if (!fits_header_value(*secret)) {
    return fail(ControllerError{ControllerErrorKind::Send, "invalid Authorization header value"});
  }

  // The secret is the controller's only guard: the request goes to loopback and
  // never through a proxy, whatever the environment says.
  platform::HttpClientOptions options;
  options.deadline = kControllerDeadline;
  options.proxy = platform::ProxyPolicy::None;
  auto client = platform::make_http_client(std::move(options));
  if (!client) {
    return fail(ControllerError{ControllerErrorKind::Send, "the HTTP client could not be created"});
  }
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.scheme = platform::HttpScheme::Http;
  request.host = "127.0.0.1";
  request.port = app.core_controller_port;
  request.path_and_query = "/connections";
  // A busy core lists thousands of connections of a few hundred bytes each.
  request.max_body_bytes = 32 * 1024 * 1024;
  request.headers.push_back({"Authorization", "Bearer " + *secret});

  auto response = client->send(request);
  if (!response) {
    const platform::HttpError& error = response.error();
    return fail(ControllerError{
        ControllerErrorKind::Send,
        without_secret(std::string(platform::http_error_kind_text(error.kind)) + ": " + error.text,
                       *secret)});
  }
  // The status is not looked at: an error answer with a JSON body is passed on
  // like any other.
  auto value = parse_json(response->body);
  if (!value) {
    return fail(
        ControllerError{ControllerErrorKind::Parse, without_secret(value.error().text(), *secret)});
  }
  return std::move(*value);
}

}  // namespace sorvanelle
