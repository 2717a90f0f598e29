#include "platform/http_client.h"

#include <windows.h>
// After <windows.h>, which the two below need first.
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// WinHTTP's own codes have their text in winhttp.dll, not in the system's table.
std::string winhttp_text(const char* call, DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    std::wstring_view message(buffer, length);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.')) {
      message.remove_suffix(1);
    }
    text = win32::from_wide(message);
    LocalFree(buffer);
  }
  if (text.empty()) text = win32::system_error_text(code);
  return std::string(call) + ": " + text + " (" + std::to_string(code) + ")";
}

HttpErrorKind kind_of(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return HttpErrorKind::Connect;
    case ERROR_WINHTTP_TIMEOUT:
      return HttpErrorKind::Timeout;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return HttpErrorKind::Tls;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return HttpErrorKind::Protocol;
    default:
      return HttpErrorKind::Other;
  }
}

bool is_loopback(std::string_view host) {
  return http_name_equal(host, "localhost") || host == "::1" || host.starts_with("127.");
}

std::string environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(written < size ? written : 0);
  return win32::from_wide(value);
}

// The common reading of no_proxy: comma-separated names, "*" for all, each
// matching itself and its subdomains; a leading dot changes nothing.
bool bypassed(std::string_view host, std::string_view list) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
      entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.empty()) continue;
    if (entry == "*" || http_name_equal(host, entry)) return true;
    if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
        http_name_equal(host.substr(host.size() - entry.size()), entry)) {
      return true;
    }
  }
  return false;
}

// Only "host:port" parses as a WinHTTP proxy string, so an "http://" prefix
// and a trailing slash are dropped; any other scheme is refused rather than
// sent in the clear to a proxy of another kind.
Result<std::string, HttpError> proxy_from_environment(const HttpRequest& request) {
  if (is_loopback(request.host)) return std::string();
  std::string bypass = environment(L"no_proxy");
  if (bypass.empty()) bypass = environment(L"NO_PROXY");
  if (bypassed(request.host, bypass)) return std::string();
  // Upper-case HTTP_PROXY is not read, as libcurl does not read it: in CGI
  // programs it comes from a request's "Proxy:" header.
  std::string value;
  if (request.scheme == HttpScheme::Https) {
    value = environment(L"https_proxy");
    if (value.empty()) value = environment(L"HTTPS_PROXY");
  } else {
    value = environment(L"http_proxy");
  }
  if (value.empty()) return value;
  if (value.size() > 7 && http_name_equal(std::string_view(value).substr(0, 7), "http://")) {
    value.erase(0, 7);
  }
  while (!value.empty() && value.back() == '/') value.pop_back();
  if (value.find("://") != std::string::npos || value.find('/') != std::string::npos) {
    return fail(HttpError{HttpErrorKind::Other, "the proxy variable is not an HTTP proxy"});
  }
  return value;
}

// PEM text to the DER bytes of each certificate, for comparing with what the
// server presents. Hand-written because crypt32's decoder is not among the
// libraries this layer links, and the format is plain base64 between markers.
std::vector<std::string> certificates_der(std::string_view pem) {
  static constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----";
  static constexpr std::string_view end = "-----END CERTIFICATE-----";
  std::vector<std::string> result;
  for (std::size_t at = pem.find(begin); at != std::string_view::npos; at = pem.find(begin, at)) {
    at += begin.size();
    const std::size_t stop = pem.find(end, at);
    if (stop == std::string_view::npos) break;
    std::string der;
    unsigned bits = 0;
    int count = 0;
    for (const char c : pem.substr(at, stop - at)) {
      int v = -1;
      if (c >= 'A' && c <= 'Z') v = c - 'A';
      if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
      if (c >= '0' && c <= '9') v = c - '0' + 52;
      if (c == '+') v = 62;
      if (c == '/') v = 63;
      if (v < 0) continue;
      bits = (bits << 6) | static_cast<unsigned>(v);
      count += 6;
      if (count >= 8) {
        count -= 8;
        der.push_back(static_cast<char>((bits >> count) & 0xFF));
      }
    }
    result.push_back(std::move(der));
    at = stop + end.size();
  }
  return result;
}

// Whether the server's certificate is byte for byte one of `pinned`.
bool server_is_pinned(HINTERNET request, const std::vector<std::string>& pinned) {
  PCCERT_CONTEXT context = nullptr;
  DWORD size = sizeof context;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &context, &size) ||
      context == nullptr) {
    return false;
  }
  const std::string presented(reinterpret_cast<const char*>(context->pbCertEncoded),
                              context->cbCertEncoded);
  // crypt32 is loaded with winhttp; looked up so that it need not be linked.
  using Free = BOOL(WINAPI*)(PCCERT_CONTEXT);
  HMODULE crypt32 = GetModuleHandleW(L"crypt32.dll");
  const auto free_context = crypt32 == nullptr
                                ? nullptr
                                : reinterpret_cast<Free>(reinterpret_cast<void (*)()>(
                                      GetProcAddress(crypt32, "CertFreeCertificateContext")));
  if (free_context != nullptr) free_context(context);
  for (const std::string& der : pinned) {
    if (der == presented) return true;
  }
  return false;
}

Failure<HttpError> failure(const char* call) {
  const DWORD code = GetLastError();
  return fail(HttpError{kind_of(code), winhttp_text(call, code)});
}

// One request's handle and outcome, shared by the caller and the thread that
// runs the request. WinHTTP offers only per-phase time-outs, and under Wine a
// blocked call neither honours them always nor ends when its handle is closed;
// so the request runs on its own thread and the caller stops waiting at the
// deadline. Closing the handle then ends the call where WinHTTP allows it;
// where it does not, the thread finishes alone when the server lets go.
struct Exchange {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  HINTERNET request = nullptr;  // open while the thread uses it
  int status = 0;               // once the response's head is in
  std::optional<Result<HttpResponse, HttpError>> result;
};

// The server's certificate is compared before the request goes out, in the
// callback WinHTTP makes once the handshake is done; closing the handle there
// keeps the headers and body from ever reaching a server that is not pinned.
struct PinCheck {
  const std::vector<std::string>* pinned = nullptr;
  Exchange* state = nullptr;
  bool checked = false;
  bool rejected = false;
};

void CALLBACK on_status(HINTERNET request, DWORD_PTR context, DWORD status, void*, DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || context == 0) return;
  auto& check = *reinterpret_cast<PinCheck*>(context);
  check.checked = true;
  if (server_is_pinned(request, *check.pinned)) return;
  check.rejected = true;
  std::lock_guard lock(check.state->mutex);
  if (check.state->request != nullptr) WinHttpCloseHandle(check.state->request);
  check.state->request = nullptr;
}

Result<std::string, HttpError> raw_headers(HINTERNET request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return failure("WinHttpQueryHeaders");
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           text.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return failure("WinHttpQueryHeaders");
  }
  text.resize(size / sizeof(wchar_t));
  return win32::from_wide(text);
}

Result<HttpResponse, HttpError> exchange(HINTERNET request, const HttpClientOptions& options,
                                         const std::vector<std::string>& pinned,
                                         const HttpRequest& what, Exchange& state) {
  const bool https = what.scheme == HttpScheme::Https;
  DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
  PinCheck check{&pinned, &state};
  const bool pinning = https && !pinned.empty();
  if (pinning) {
    DWORD security = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &security, sizeof security)) {
      return failure("WinHttpSetOption");
    }
    if (WinHttpSetStatusCallback(request, on_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK) {
      return failure("WinHttpSetStatusCallback");
    }
  }

  std::string lines;
  const std::string& accept = what.accept ? *what.accept : options.accept;
  if (!accept.empty()) lines += "Accept: " + accept + "\r\n";
  for (const HttpHeader& header : what.headers) {
    lines += header.name + ": " + header.value + "\r\n";
  }
  if (!lines.empty()) {
    const std::wstring wide = win32::to_wide(lines);
    if (!WinHttpAddRequestHeaders(request, wide.c_str(), static_cast<DWORD>(wide.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD)) {
      return failure("WinHttpAddRequestHeaders");
    }
  }

  const bool post = what.method == HttpMethod::Post;
  const DWORD length = static_cast<DWORD>(what.body.size());
  const bool sent = WinHttpSendRequest(
      request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
      post && length != 0 ? const_cast<char*>(what.body.data()) : nullptr, post ? length : 0,
      post ? length : 0, pinning ? reinterpret_cast<DWORD_PTR>(&check) : 0);
  // Without the callback (a WinHTTP that never made it) the check still runs,
  // late but before any answer is read.
  if (check.rejected || (sent && pinning && !check.checked && !server_is_pinned(request, pinned))) {
    return fail(HttpError{HttpErrorKind::Tls, "the server's certificate is not the test one"});
  }
  if (!sent) return failure("WinHttpSendRequest");
  if (!WinHttpReceiveResponse(request, nullptr)) return failure("WinHttpReceiveResponse");

  HttpResponse response;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return failure("WinHttpQueryHeaders");
  }
  response.status = static_cast<int>(status);
  auto headers = raw_headers(request);
  if (!headers) return fail(headers.error());
  std::string_view block = *headers;
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    add_response_header_line(response, block.substr(0, end));
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 2);
  }
  {
    std::lock_guard lock(state.mutex);
    state.status = response.status;
  }
  // From here on a failure is the response's, and carries its status.
  const auto body_failure = [&](HttpErrorKind kind, std::string text) {
    return fail(HttpError{kind, std::move(text), response.status});
  };

  const std::uint64_t limit = what.max_body_bytes;
  const std::optional<std::uint64_t> declared = declared_content_length(response);
  if (declared && *declared > limit) {
    return body_failure(HttpErrorKind::TooLarge, response_too_large_text(limit));
  }
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD read = 0;
    if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
      const DWORD code = GetLastError();
      // The connection ended inside the body: a truncated answer, as libcurl
      // reports it.
      const HttpErrorKind kind =
          code == ERROR_WINHTTP_CONNECTION_ERROR ? HttpErrorKind::Protocol : kind_of(code);
      return body_failure(kind, winhttp_text("WinHttpReadData", code));
    }
    if (read == 0) break;
    if (!append_within_limit(response.body, std::string_view(buffer.data(), read), limit,
                             declared)) {
      return body_failure(HttpErrorKind::TooLarge, response_too_large_text(limit));
    }
  }
  // Wine's WinHTTP ends a body cut short without an error.
  if (const std::string* length = response.header("Content-Length");
      length != nullptr && response.header("Transfer-Encoding") == nullptr &&
      *length != std::to_string(response.body.size())) {
    return body_failure(HttpErrorKind::Protocol, "the body ended before its Content-Length");
  }
  return response;
}

Result<HttpResponse, HttpError> perform(const HttpClientOptions& options,
                                        const std::vector<std::string>& pinned,
                                        const HttpRequest& request, Exchange& state) {
  std::string proxy;
  if (options.proxy == ProxyPolicy::Explicit) proxy = options.proxy_host_port;
  if (options.proxy == ProxyPolicy::FromEnvironment) {
    auto chosen = proxy_from_environment(request);
    if (!chosen) return fail(chosen.error());
    proxy = std::move(*chosen);
  }
  const std::wstring proxy_wide = win32::to_wide(proxy);
  const std::string& agent = request.user_agent ? *request.user_agent : options.user_agent;
  const std::wstring agent_wide = win32::to_wide(agent);

  // A session per request: the user agent is fixed per session, and no
  // connection or cookie state carries from one request to the next. Never
  // the per-user proxy: that is the setting this program switches itself.
  Handle session(WinHttpOpen(
      agent.empty() ? nullptr : agent_wide.c_str(),
      proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
      proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy_wide.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return failure("WinHttpOpen");
  // A back-stop only; the caller's wait keeps the deadline. 0 means "none" here.
  const int phase = static_cast<int>(
      std::clamp<long long>(request.deadline.value_or(options.deadline).count(), 1, INT_MAX));
  WinHttpSetTimeouts(session.get(), phase, phase, phase, phase);
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);

  Handle connection(
      WinHttpConnect(session.get(), win32::to_wide(request.host).c_str(), request.port, 0));
  if (!connection) return failure("WinHttpConnect");

  // Escapes off: the path goes out exactly as the caller checked it.
  const DWORD flags = (request.scheme == HttpScheme::Https ? WINHTTP_FLAG_SECURE : 0) |
                      WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  HINTERNET handle =
      WinHttpOpenRequest(connection.get(), request.method == HttpMethod::Post ? L"POST" : L"GET",
                         win32::to_wide(request.path_and_query).c_str(), nullptr,
                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (handle == nullptr) return failure("WinHttpOpenRequest");
  {
    std::lock_guard lock(state.mutex);
    if (state.abandoned) {
      WinHttpCloseHandle(handle);
      return fail(HttpError{HttpErrorKind::Timeout, "abandoned"});
    }
    state.request = handle;
  }
  auto result = exchange(handle, options, pinned, request, state);
  std::lock_guard lock(state.mutex);
  if (state.request != nullptr) WinHttpCloseHandle(state.request);
  state.request = nullptr;
  return result;
}

class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(HttpClientOptions options)
      : options_(std::make_shared<const HttpClientOptions>(std::move(options))),
        pinned_(std::make_shared<const std::vector<std::string>>(
            certificates_der(options_->test_trusted_pem))) {}

  Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
    if (options_->test_connect_to) {
      return fail(HttpError{HttpErrorKind::Other,
                            "WinHTTP cannot send a request to another connect target"});
    }
    const auto limit = request.deadline.value_or(options_->deadline);
    auto state = std::make_shared<Exchange>();
    // The thread holds its own copies: it may outlive this call and the client.
    std::thread([state, options = options_, pinned = pinned_, request] {
      auto result = perform(*options, *pinned, request, *state);
      std::lock_guard lock(state->mutex);
      state->result.emplace(std::move(result));
      state->done = true;
      state->finished.notify_all();
    }).detach();

    std::unique_lock lock(state->mutex);
    if (state->finished.wait_for(lock, limit, [&] { return state->done; })) {
      return std::move(*state->result);
    }
    state->abandoned = true;
    if (state->request != nullptr) WinHttpCloseHandle(state->request);
    state->request = nullptr;
    return fail(
        HttpError{HttpErrorKind::Timeout, "no complete answer before the deadline", state->status});
  }

 private:
  std::shared_ptr<const HttpClientOptions> options_;
  std::shared_ptr<const std::vector<std::string>> pinned_;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client(HttpClientOptions options) {
  return std::make_unique<WinHttpClient>(std::move(options));
}

}  // namespace sorvanelle::platform
