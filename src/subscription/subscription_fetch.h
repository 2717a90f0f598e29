#pragma once
// Loading the user's subscription: the device identity, the link check, the
// subscription and label requests, the account snapshot and host list, and
// the link and mode stored in the settings once all of it succeeded.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_record.h"
#include "base/result.h"
#include "app_handle/app.h"
#include "subscription/account_snapshot.h"
#include "subscription/host_snapshot.h"
#include "subscription/request_texts.h"

namespace sorvanelle {

struct FetchSubscriptionRequest {
  std::string url;
  std::string mode;

  static constexpr std::string_view json_name = "FetchSubscriptionRequest";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using F = FetchSubscriptionRequest;
    return std::make_tuple(json_field("url", &F::url), json_field("mode", &F::mode));
  }
};

struct SubscriptionResponseSummary {
  std::uint16_t status = 0;
  std::optional<std::string> content_type;
  std::uint64_t body_bytes = 0;
  std::optional<std::string> profile_title_header;
  std::optional<std::string> userinfo_header;
  nlohmann::ordered_json hwid_headers = nlohmann::ordered_json::object();
  std::string masked_url;
  std::string requested_format;

  static constexpr std::string_view json_name = "SubscriptionResponseSummary";
  static constexpr auto json_fields() {
    using S = SubscriptionResponseSummary;
    return std::make_tuple(
        json_field("status", &S::status), json_field("contentType", &S::content_type),
        json_field("bodyBytes", &S::body_bytes),
        json_field("profileTitleHeader", &S::profile_title_header),
        json_field("userinfoHeader", &S::userinfo_header),
        json_field("hwidHeaders", &S::hwid_headers), json_field("maskedUrl", &S::masked_url),
        json_field("requestedFormat", &S::requested_format));
  }
};

struct SubscriptionFetchResult {
  SubscriptionSnapshot subscription;
  std::vector<HostSnapshot> hosts;
  SubscriptionResponseSummary response;

  static constexpr std::string_view json_name = "SubscriptionFetchResult";
  static constexpr auto json_fields() {
    using R = SubscriptionFetchResult;
    return std::make_tuple(json_field("subscription", &R::subscription),
                           json_field("hosts", &R::hosts), json_field("response", &R::response));
  }
};

enum class SubscriptionErrorKind { InvalidScheme, HostNotAllowed, Build, Request, Status };

struct SubscriptionError {
  SubscriptionErrorKind kind = SubscriptionErrorKind::Request;
  std::string detail;  // Build and Request: the cause; Status: the body snippet
  int status = 0;      // Status only
};

std::string subscription_error_text(const SubscriptionError& error,
                                    const SubscriptionRequestTexts& texts);

// The compact JSON text of the result, or the error text for the page.
Result<std::string, std::string> fetch_subscription(App& app,
                                                    const FetchSubscriptionRequest& request);

}  // namespace sorvanelle
