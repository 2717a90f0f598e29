#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace sorvanelle::platform {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

bool append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// libcurl takes "Name:" as "remove this header" and "Name;" as "send it
// empty", so an empty value needs the second form.
std::string header_line(std::string_view name, std::string_view value) {
  std::string line(name);
  if (value.empty()) return line + ";";
  return line.append(": ").append(value);
}

bool is_loopback(std::string_view host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.") ||
         (host.size() > 10 && host.substr(host.size() - 10) == ".localhost");
}

std::string authority(std::string_view host, std::uint16_t port) {
  const bool ipv6 = host.find(':') != std::string_view::npos;
  std::string text = ipv6 ? "[" + std::string(host) + "]" : std::string(host);
  return text + ":" + std::to_string(port);
}

HttpErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return HttpErrorKind::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return HttpErrorKind::Tls;
    // Our URLs are always http or https, so this comes from an HTTP/0.9 answer.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
      return HttpErrorKind::Protocol;
    default:
      return HttpErrorKind::Other;
  }
}

// What the callbacks share for one transfer.
struct Transfer {
  HttpResponse response;
  std::uint64_t limit = 0;
  bool too_large = false;
  // The final response's head is in: its status line was followed by the
  // blank line that ends it. Failures after that carry the status.
  bool head_complete = false;
  int head_status = 0;
};

size_t on_body(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const std::size_t length = size * count;
  if (!append_within_limit(transfer.response.body, std::string_view(data, length), transfer.limit,
                           declared_content_length(transfer.response))) {
    // Anything other than `length` makes libcurl end the transfer.
    transfer.too_large = true;
    return 0;
  }
  return length;
}

size_t on_header(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const std::string_view line(data, size * count);
  // A new status line starts a new header block (a proxy's CONNECT answer, an
  // interim 1xx): only the final response's headers are kept.
  if (line.starts_with("HTTP/")) {
    transfer.response.headers.clear();
    transfer.head_complete = false;
    const std::size_t space = line.find(' ');
    transfer.head_status = 0;
    if (space != std::string_view::npos && line.size() >= space + 4) {
      std::from_chars(line.data() + space + 1, line.data() + space + 4, transfer.head_status);
    }
  } else if (line == "\r\n" || line == "\n") {
    // An interim 1xx head is followed by the real one.
    transfer.head_complete = transfer.head_status >= 200;
    const auto declared = declared_content_length(transfer.response);
    if (transfer.head_complete && declared && *declared > transfer.limit) {
      // Refused before any body byte; anything but the line's length ends
      // the transfer.
      transfer.too_large = true;
      return 0;
    }
  } else {
    add_response_header_line(transfer.response, line);
  }
  return size * count;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpClientOptions options) : options_(std::move(options)) {
    // Not thread-safe before libcurl 7.84 and cheap to repeat: once per process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
    Easy easy(curl_easy_init());
    if (!easy) return fail(HttpError{HttpErrorKind::Other, "libcurl could not start a request"});
    CURL* h = easy.get();

    const bool https = request.scheme == HttpScheme::Https;
    const std::string url = std::string(https ? "https://" : "http://") +
                            authority(request.host, request.port) + request.path_and_query;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // The URL is ours and already checked: no other protocol, no redirects.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    // 0 would mean "no limit" to libcurl.
    const long long limit = request.deadline.value_or(options_.deadline).count();
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::clamp<long long>(limit, 1, LONG_MAX)));

    const std::string proxy = this->proxy();
    if (options_.proxy != ProxyPolicy::FromEnvironment || is_loopback(request.host)) {
      // An empty string turns off libcurl's own reading of the environment.
      curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
      if (!proxy.empty()) curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }

    HeaderList headers;
    bool ok = true;
    const std::string& agent = request.user_agent ? *request.user_agent : options_.user_agent;
    const std::string& accept = request.accept ? *request.accept : options_.accept;
    ok &= append(headers, agent.empty() ? "User-Agent:" : "User-Agent: " + agent);
    ok &= append(headers, accept.empty() ? "Accept:" : "Accept: " + accept);
    if (request.method == HttpMethod::Post) {
      // libcurl would add a form Content-Type, and for larger bodies an
      // "Expect: 100-continue" that stalls on servers that ignore it.
      ok &= append(headers, "Content-Type:");
      ok &= append(headers, "Expect:");
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      // Without a body pointer libcurl reads the body from standard input.
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    for (const HttpHeader& header : request.headers) {
      ok &= append(headers, header_line(header.name, header.value));
    }
    if (!ok) return fail(HttpError{HttpErrorKind::Other, "out of memory for request headers"});
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    std::string trusted_pem = options_.test_trusted_pem;
    curl_blob ca_blob{trusted_pem.data(), trusted_pem.size(), CURL_BLOB_NOCOPY};
    if (!trusted_pem.empty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca_blob);
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    HeaderList connect_to;
    if (options_.test_connect_to) {
      const std::string rule = request.host + ":" + std::to_string(request.port) + ":" +
                               options_.test_connect_to->host + ":" +
                               std::to_string(options_.test_connect_to->port);
      if (!append(connect_to, rule)) {
        return fail(HttpError{HttpErrorKind::Other, "out of memory for the connect target"});
      }
      curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
    }

    Transfer transfer;
    transfer.limit = request.max_body_bytes;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
      HttpError error{kind_of(code), detail[0] != '\0' ? detail : curl_easy_strerror(code), 0};
      if (transfer.too_large) {
        error.kind = HttpErrorKind::TooLarge;
        error.text = response_too_large_text(request.max_body_bytes);
      }
      // libcurl keeps a proxy's CONNECT answer out of RESPONSE_CODE, so a
      // status here is the server's own.
      if (transfer.head_complete && status >= 200) error.status = static_cast<int>(status);
      return fail(std::move(error));
    }
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
  }

 private:
  // An explicit proxy was chosen for every target, loopback included.
  std::string proxy() const {
    return options_.proxy == ProxyPolicy::Explicit ? options_.proxy_host_port : std::string();
  }

  HttpClientOptions options_;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client(HttpClientOptions options) {
  return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace sorvanelle::platform
