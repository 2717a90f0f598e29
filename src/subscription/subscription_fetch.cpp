#include "subscription/subscription_fetch.h"

#include <chrono>
#include <mutex>

#include "base/json_writer.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "platform/http_client.h"
#include "settings/settings_store.h"
#include "subscription/device_identity.h"
#include "subscription/host_list.h"
#include "subscription/subscription_link.h"
#include "subscription/subscription_request.h"

namespace sorvanelle {
namespace {

// For a request with all its redirect hops together, not per hop.
constexpr auto kRequestDeadline = std::chrono::seconds(18);
// Each hop is checked again; a provider needs one or two at most.
constexpr int kMaxRedirects = 5;
// Far above any real subscription (10,000 hosts are about 5 MB), low enough
// that a hostile host cannot make the fetch hold gigabytes.
constexpr std::uint64_t kBodyLimit = 32 * 1024 * 1024;
// Three numbers in a small JSON object.
constexpr std::uint64_t kWhitelistLimit = 1024 * 1024;

bool host_allowed(std::string_view host, const SubscriptionRequestTexts& texts) {
  for (const std::string& allowed : texts.allowed_hosts) {
    if (host == allowed) return true;
  }
  return false;
}

Result<ParsedLink, SubscriptionError> check_link(std::string_view trimmed,
                                                 const SubscriptionRequestTexts& texts) {
  auto link = parse_link(trimmed);
  if (!link || link->scheme != texts.scheme) {
    return fail(SubscriptionError{SubscriptionErrorKind::InvalidScheme, {}, 0});
  }
  if (link->host.empty() || !host_allowed(link->host, texts)) {
    return fail(SubscriptionError{SubscriptionErrorKind::HostNotAllowed, {}, 0});
  }
  return std::move(*link);
}

bool has_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return true;
}

// Where a Location header points, read against the link that answered it.
std::optional<ParsedLink> resolve_location(const ParsedLink& base, std::string_view location) {
  if (has_scheme(location)) return parse_link(location);
  if (location.starts_with("//") || location.starts_with("\\\\")) {
    return parse_link(base.scheme + ":" + std::string(location));
  }
  std::string origin = base.scheme + "://" + base.host;
  if (base.port) origin += ":" + std::to_string(*base.port);
  if (location.starts_with("/") || location.starts_with("\\")) {
    return parse_link(origin + std::string(location));
  }
  const std::string_view path =
      std::string_view(base.path_and_query).substr(0, base.path_and_query.find('?'));
  if (location.starts_with("?"))
    return parse_link(origin + std::string(path) + std::string(location));
  const std::string_view folder = path.substr(0, path.rfind('/') + 1);
  return parse_link(origin + std::string(folder) + std::string(location));
}

platform::HttpRequest get_request(const ParsedLink& link,
                                  const std::vector<platform::HttpHeader>& headers) {
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.scheme = platform::HttpScheme::Https;
  request.host = link.host;
  request.port = effective_port(link);
  request.path_and_query = link.path_and_query;
  request.headers = headers;
  return request;
}

std::string http_error_detail(const platform::HttpError& error) {
  if (!error.text.empty()) return error.text;
  return std::string(platform::http_error_kind_text(error.kind));
}

// GET that follows a redirect only to https on an allowed host, so the
// device headers never reach a host the link check did not pass. Any other
// redirect comes back as the 3xx answer it is. `budget` bounds all hops
// together: each is sent with what is left of it.
Result<platform::HttpResponse, SubscriptionError> get_checked(
    platform::HttpClient& client, ParsedLink link, platform::HttpRequest prototype,
    std::chrono::milliseconds budget, const SubscriptionRequestTexts& texts) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + budget;
  for (int hop = 0;; ++hop) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left <= std::chrono::milliseconds(0)) {
      return fail(SubscriptionError{
          SubscriptionErrorKind::Request,
          "timed out after " + std::to_string(budget.count()) + " ms, redirects included", 0});
    }
    platform::HttpRequest request = prototype;
    request.host = link.host;
    request.port = effective_port(link);
    request.path_and_query = link.path_and_query;
    request.deadline = left;
    auto response = client.send(request);
    if (!response) {
      return fail(SubscriptionError{SubscriptionErrorKind::Request,
                                    http_error_detail(response.error()), 0});
    }
    const bool redirect = response->status >= 300 && response->status <= 399;
    const std::string* location = response->header("location");
    if (!redirect || location == nullptr || hop == kMaxRedirects) return std::move(*response);
    auto next = resolve_location(link, *location);
    if (!next || next->scheme != texts.scheme || !host_allowed(next->host, texts)) {
      return std::move(*response);
    }
    link = std::move(*next);
  }
}

bool is_success(int status) {
  return status >= 200 && status <= 299;
}

std::optional<std::string> fetch_label_body(platform::HttpClient& client, const ParsedLink& link,
                                            const std::vector<platform::HttpHeader>& headers,
                                            std::chrono::milliseconds budget,
                                            const SubscriptionRequestTexts& texts) {
  if (link.host == texts.label_skip_host) return std::nullopt;
  platform::HttpRequest request = get_request(link, headers);
  request.user_agent = texts.label_user_agent;
  request.max_body_bytes = kBodyLimit;
  auto response = get_checked(client, link, std::move(request), budget, texts);
  if (!response || !is_success(response->status)) return std::nullopt;
  return decode_utf8_lossy(response->body);
}

// The whitelist-traffic request goes to the vendor's fixed endpoint, without
// the device headers; redirects are not followed.
std::optional<std::string> fetch_whitelist(platform::HttpClient& client, const std::string& url) {
  auto link = parse_link(url);
  if (!link || link->scheme != "https" || link->host.empty()) return std::nullopt;
  platform::HttpRequest request = get_request(*link, {});
  request.max_body_bytes = kWhitelistLimit;
  auto response = client.send(request);
  if (!response || !is_success(response->status)) return std::nullopt;
  return decode_utf8_lossy(response->body);
}

std::uint64_t now_seconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Stores the link and mode as the page sent them. The whole read-change-write
// holds the settings lock, so a save_settings at the same moment is either
// read here or written after; neither loses the other's fields.
Result<void, SettingsError> write_back_settings(App& app, const FetchSubscriptionRequest& request) {
  std::lock_guard<std::recursive_mutex> guard(app.settings_write_lock);
  auto settings = load_settings(app);
  if (!settings) return fail(std::move(settings).error());
  settings->subscription_url = request.url;
  settings->mode = request.mode;
  auto saved = save_settings_file(app, *settings);
  if (!saved) return fail(std::move(saved).error());
  return {};
}

Result<SubscriptionFetchResult, SubscriptionError> download(App& app,
                                                            const FetchSubscriptionRequest& request,
                                                            const std::string& hwid,
                                                            const SubscriptionRequestTexts& texts) {
  const std::string trimmed(trim_white_space(request.url));
  auto link = check_link(trimmed, texts);
  if (!link) return fail(std::move(link).error());

  const std::string format = requested_format(request.mode);
  const std::string user_agent = subscription_user_agent(texts, format);
  auto headers = build_request_headers(texts, hwid, build_device_label(app), format);
  if (!headers) {
    return fail(SubscriptionError{SubscriptionErrorKind::Build, std::move(headers).error(), 0});
  }
  std::vector<platform::HttpHeader> probe;
  if (auto valid = insert_request_header(probe, "User-Agent", user_agent); !valid) {
    return fail(SubscriptionError{SubscriptionErrorKind::Build, std::move(valid).error(), 0});
  }

  platform::HttpClientOptions options;
  options.user_agent = user_agent;
  options.accept = "*/*";
  options.deadline = kRequestDeadline;
  options.proxy = platform::ProxyPolicy::FromEnvironment;
  if (app.adjust_vendor_client) app.adjust_vendor_client(options);
  const std::chrono::milliseconds budget = options.deadline;
  auto client = platform::make_http_client(std::move(options));
  if (!client) {
    return fail(SubscriptionError{SubscriptionErrorKind::Build, "no HTTP client", 0});
  }

  platform::HttpRequest first = get_request(*link, *headers);
  first.accept = texts.accept_value;
  first.max_body_bytes = kBodyLimit;
  auto response = get_checked(*client, *link, std::move(first), budget, texts);
  if (!response) return fail(std::move(response).error());
  const std::string body = decode_utf8_lossy(response->body);
  if (!is_success(response->status)) {
    return fail(
        SubscriptionError{SubscriptionErrorKind::Status, body_snippet(body), response->status});
  }

  const HeaderLookup lookup = [&](std::string_view name) { return header_string(*response, name); };
  const WhitelistFetch whitelist = [&](const std::string& url) {
    return fetch_whitelist(*client, url);
  };
  SnapshotResult snapshot = build_subscription_snapshot(
      lookup, response->status, body, trimmed, snapshot_texts(texts), whitelist, now_seconds());

  std::vector<HostLabel> labels;
  if (auto label_body = fetch_label_body(*client, *link, *headers, budget, texts)) {
    labels = collect_host_labels(*label_body);
  }

  SubscriptionFetchResult result;
  result.subscription = std::move(snapshot.snapshot);
  result.hosts = build_host_list(body, labels);
  SubscriptionResponseSummary& summary = result.response;
  summary.status = static_cast<std::uint16_t>(response->status);
  summary.content_type = header_string(*response, "content-type");
  summary.body_bytes = body.size();
  summary.profile_title_header = header_string(*response, "profile-title");
  if (!summary.profile_title_header) {
    summary.profile_title_header = header_string(*response, "profile-title-base64");
  }
  summary.userinfo_header = header_string(*response, "subscription-userinfo");
  for (const auto& [name, value] : snapshot.hwid_headers) summary.hwid_headers[name] = value;
  summary.masked_url = mask_subscription_url(trimmed);
  summary.requested_format = texts.accept_value;
  return result;
}

}  // namespace

std::string subscription_error_text(const SubscriptionError& error,
                                    const SubscriptionRequestTexts& texts) {
  switch (error.kind) {
    case SubscriptionErrorKind::InvalidScheme:
      return "subscription URL must start with https://";
    case SubscriptionErrorKind::HostNotAllowed:
      return "subscription host is not allowed; use " + texts.allowed_hosts[0] + ", " +
             texts.allowed_hosts[1] + ", or " + texts.allowed_hosts[2];
    case SubscriptionErrorKind::Build:
      return "failed to build subscription request: " + error.detail;
    case SubscriptionErrorKind::Request:
      return "subscription request failed: " + error.detail;
    case SubscriptionErrorKind::Status:
      return "subscription endpoint returned HTTP " + std::to_string(error.status) + ": " +
             error.detail;
  }
  return error.detail;
}

Result<std::string, std::string> fetch_subscription(App& app,
                                                    const FetchSubscriptionRequest& request) {
  auto hwid = load_or_create_hwid(app);
  if (!hwid) return fail(settings_error_text(hwid.error()));

  const SubscriptionRequestTexts texts = subscription_request_texts();
  auto result = download(app, request, *hwid, texts);
  if (!result) return fail(subscription_error_text(result.error(), texts));

  auto text = to_compact_text(to_json(*result));
  if (!text) return fail(std::move(text).error());
  if (auto stored = write_back_settings(app, request); !stored) {
    return fail(settings_error_text(stored.error()));
  }
  return std::move(*text);
}

}  // namespace sorvanelle
