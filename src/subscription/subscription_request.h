#pragma once
// The pieces of a subscription request and of its summary: the requested
// format, the user agent, the device headers, the device label, and the
// readings of the answer (header text, body snippet, masked link).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/http_client.h"
#include "app_handle/app.h"
#include "subscription/request_texts.h"

namespace sorvanelle {

// "proxy" when `mode` is "proxy" in any ASCII letter case, else "tun".
std::string requested_format(std::string_view mode);

std::string subscription_user_agent(const SubscriptionRequestTexts& texts, std::string_view format);

// Inserts or replaces (keeping the first position) one request header. The
// detail on failure: "invalid HTTP header name" or "failed to parse header
// value" (control bytes and DEL; the identity file is the user's to edit).
Result<void, std::string> insert_request_header(std::vector<platform::HttpHeader>& headers,
                                                std::string_view name, std::string_view value);

// The eight device headers of both subscription requests.
Result<std::vector<platform::HttpHeader>, std::string> build_request_headers(
    const SubscriptionRequestTexts& texts, std::string_view hwid, std::string_view device_label,
    std::string_view format);

// "SorvanelleWindows(<computer> - <processor>)", or without the processor
// when the registry has none.
std::string build_device_label(App& app);

// A response header's first value when it is all tab and visible ASCII.
std::optional<std::string> header_string(const platform::HttpResponse& response,
                                         std::string_view name);

// Line breaks and tabs as spaces, at most 180 characters.
std::string body_snippet(std::string_view body);

// The link with its last path part hidden but for its last four characters.
std::string mask_subscription_url(std::string_view link);

}  // namespace sorvanelle
