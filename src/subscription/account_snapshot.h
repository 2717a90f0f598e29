#pragma once
// The account state the vendor's subscription service reports in the headers
// of its response: title, status, user, traffic, whitelist traffic, expiry,
// update interval, support link, announcement and the device limit. Read
// leniently: nothing here fails a fetch.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json_record.h"

namespace sorvanelle {

struct BsTrafficSnapshot {
  std::uint64_t used_bytes = 0;
  std::uint64_t remaining_bytes = 0;
  std::uint64_t limit_bytes = 0;

  bool operator==(const BsTrafficSnapshot&) const = default;
  static constexpr std::string_view json_name = "BsTrafficSnapshot";
  static constexpr auto json_fields() {
    using B = BsTrafficSnapshot;
    return std::make_tuple(json_field("usedBytes", &B::used_bytes),
                           json_field("remainingBytes", &B::remaining_bytes),
                           json_field("limitBytes", &B::limit_bytes));
  }
};

// The whitelist-traffic endpoint's answer.
struct PublicBsTrafficResponse {
  std::optional<std::uint64_t> used_bytes;
  std::uint64_t remaining_bytes = 0;
  std::uint64_t limit_bytes = 0;

  static constexpr std::string_view json_name = "PublicBsTrafficResponse";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using P = PublicBsTrafficResponse;
    return std::make_tuple(json_field("usedBytes", &P::used_bytes),
                           json_field("remainingBytes", &P::remaining_bytes),
                           json_field("limitBytes", &P::limit_bytes));
  }
};

struct HwidSnapshot {
  bool active = false;
  std::uint8_t device_limit = 0;
  std::uint8_t devices_used = 0;
  std::optional<std::string> last_error;

  static constexpr std::string_view json_name = "HwidSnapshot";
  static constexpr auto json_fields() {
    using H = HwidSnapshot;
    return std::make_tuple(
        json_field("active", &H::active), json_field("deviceLimit", &H::device_limit),
        json_field("devicesUsed", &H::devices_used), json_field("lastError", &H::last_error));
  }
};

struct SubscriptionSnapshot {
  std::string profile_title;
  std::string user_status;
  std::string username;
  std::string user_description;
  std::uint64_t used_traffic_bytes = 0;
  std::uint64_t traffic_limit_bytes = 0;
  std::optional<BsTrafficSnapshot> bs_traffic;
  std::uint64_t lifetime_traffic_bytes = 0;
  std::string expire_at;
  std::uint16_t days_left = 0;
  std::uint8_t update_interval_hours = 6;
  std::string support_url;
  HwidSnapshot hwid;
  std::string last_updated_at;
  std::optional<std::string> announce;

  static constexpr std::string_view json_name = "SubscriptionSnapshot";
  static constexpr auto json_fields() {
    using S = SubscriptionSnapshot;
    return std::make_tuple(
        json_field("profileTitle", &S::profile_title), json_field("userStatus", &S::user_status),
        json_field("username", &S::username), json_field("userDescription", &S::user_description),
        json_field("usedTrafficBytes", &S::used_traffic_bytes),
        json_field("trafficLimitBytes", &S::traffic_limit_bytes),
        json_field("bsTraffic", &S::bs_traffic),
        json_field("lifetimeTrafficBytes", &S::lifetime_traffic_bytes),
        json_field("expireAt", &S::expire_at), json_field("daysLeft", &S::days_left),
        json_field("updateIntervalHours", &S::update_interval_hours),
        json_field("supportUrl", &S::support_url), json_field("hwid", &S::hwid),
        json_field("lastUpdatedAt", &S::last_updated_at), json_field("announce", &S::announce));
  }
};

// A response header by name (ASCII case ignored), as the fetch read it: its
// first value, only when every byte is a tab or visible ASCII.
using HeaderLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The vendor's fixed texts the snapshot needs.
struct SnapshotTexts {
  std::string default_profile_title;
  std::string default_support_url;
  std::string whitelist_marker;
  std::string whitelist_url_prefix;
  std::string whitelist_url_suffix;
};

// Sends GET of the whitelist-traffic URL and gives the answer's body on a 2xx
// status, none on any failure.
using WhitelistFetch = std::function<std::optional<std::string>(const std::string& url)>;

struct SnapshotResult {
  SubscriptionSnapshot snapshot;
  std::map<std::string, std::string> hwid_headers;  // the device-limit headers present
};

SnapshotResult build_subscription_snapshot(const HeaderLookup& headers, int status,
                                           std::string_view body, std::string_view trimmed_link,
                                           const SnapshotTexts& texts,
                                           const WhitelistFetch& fetch_whitelist,
                                           std::uint64_t now_seconds);

// "1970-01-01T00:00:00Z" for 0.
std::string format_iso8601_utc(std::uint64_t seconds);

}  // namespace sorvanelle
