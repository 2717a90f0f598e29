#pragma once
// The vendor's fixed texts for the subscription requests: the allowed hosts,
// the header names and values, the user agents and the defaults. They are
// build settings, stored masked in the program and unmasked on each call.

#include <array>
#include <string>

#include "subscription/account_snapshot.h"

namespace sorvanelle {

struct RequestHeaderText {
  std::string name;
  std::string value;
};

struct SubscriptionRequestTexts {
  std::string scheme;
  std::array<std::string, 3> allowed_hosts;
  std::string label_skip_host;
  std::string user_agent_prefix;
  std::string user_agent_middle;
  std::string accept_value;
  RequestHeaderText client_header_a;
  RequestHeaderText client_header_b;
  std::string identity_header;
  RequestHeaderText client_header_c;
  std::string platform_header;
  std::string device_header;
  std::string version_header;
  std::string format_header;
  std::string label_user_agent;
  std::string default_support_url;
  std::string default_profile_title;
  std::string whitelist_marker;
  std::string whitelist_url_prefix;
  std::string whitelist_url_suffix;
};

SubscriptionRequestTexts subscription_request_texts();

// The host of the vendor's account service (Telegram sign-in and profiles).
std::string vendor_account_host();

// The texts the account snapshot needs, out of the whole set.
SnapshotTexts snapshot_texts(const SubscriptionRequestTexts& texts);

}  // namespace sorvanelle
