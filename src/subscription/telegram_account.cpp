#include "subscription/telegram_account.h"

#include <chrono>
#include <optional>

#include "platform/http_client.h"

namespace sorvanelle {
namespace {

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

// The records are a few short texts; anything near this size is no reply of
// the account service.
constexpr std::uint64_t kAccountReplyLimit = 1024 * 1024;

bool is_success(int status) {
  return status >= 200 && status <= 299;
}

template <typename Record>
Result<Record, std::string> call_account_service(App& app, platform::HttpMethod method,
                                                 std::string path) {
  platform::HttpClientOptions options;
  options.deadline = std::chrono::seconds(10);
  // No proxy setting of our own: the client's default (the environment).
  if (app.adjust_vendor_client) app.adjust_vendor_client(options);
  auto client = platform::make_http_client(options);
  if (!client) return fail(std::string("Failed to create client: no HTTP client"));

  platform::HttpRequest request;
  request.method = method;
  request.scheme =
      app.account_service.https ? platform::HttpScheme::Https : platform::HttpScheme::Http;
  request.host = app.account_service.host;
  request.port = app.account_service.port;
  request.path_and_query = std::move(path);
  request.max_body_bytes = kAccountReplyLimit;
  auto response = client->send(request);
  if (!response) {
    // A failure after the head arrived is the response's: its status decides,
    // and a 2xx whose body could not be read is a reply we cannot parse.
    const platform::HttpError& error = response.error();
    if (error.status == 0) return fail("Failed to send request: " + error.text);
    if (!is_success(error.status)) {
      return fail("Server returned error status: " + status_with_reason(error.status));
    }
    return fail("Failed to parse response: " + error.text);
  }
  if (!is_success(response->status)) {
    return fail("Server returned error status: " + status_with_reason(response->status));
  }
  auto record = parse_as<Record>(response->body);
  if (!record) return fail("Failed to parse response: " + record.error().text());
  return std::move(*record);
}

}  // namespace

std::string status_with_reason(int status) {
  return std::to_string(status) + " " + std::string(reason_phrase(status));
}

std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

Result<SessionCreateResponse, std::string> create_tg_auth_session(App& app) {
  return call_account_service<SessionCreateResponse>(app, platform::HttpMethod::Post,
                                                     "/api/auth/session/create");
}

namespace {

// "." and ".." survive percent-encoding unchanged, and a client or server
// that resolves dot segments would then send the request to a parent path.
std::optional<std::string> refuse_dot_segment(std::string_view segment) {
  if (segment == "." || segment == "..") {
    return "Failed to send request: the path segment \"" + std::string(segment) +
           "\" is not allowed";
  }
  return std::nullopt;
}

}  // namespace

Result<SessionStatusResponse, std::string> poll_tg_auth_status(App& app, std::string_view token) {
  if (auto refused = refuse_dot_segment(token)) return fail(std::move(*refused));
  return call_account_service<SessionStatusResponse>(
      app, platform::HttpMethod::Get, "/api/auth/session/status/" + encode_path_segment(token));
}

Result<TelegramProfile, std::string> get_telegram_profile(App& app, std::string_view short_uuid) {
  if (auto refused = refuse_dot_segment(short_uuid)) return fail(std::move(*refused));
  return call_account_service<TelegramProfile>(
      app, platform::HttpMethod::Get,
      "/api/public/subscription/" + encode_path_segment(short_uuid) + "/profile");
}

}  // namespace sorvanelle
