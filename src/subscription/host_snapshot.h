#pragma once
// One selectable host as the page receives it, and the label a second reading
// of the subscription gives for a host.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json_record.h"

namespace sorvanelle {

struct HostSnapshot {
  std::string id;                          // unique within one list
  std::string name;                        // unique per group after dedupe_host_names
  std::string countryCode;                 // two upper-case letters, "UN" when unknown
  std::string cityLabel;                   // English country name, "Unknown" without one
  std::string protocol;                    // display label of the connection kind
  std::string kind;                        // "smart", "auto", "whitelist", "single" or "external"
  std::string group;                       // "bs" (whitelist route) or "main"
  std::optional<std::uint16_t> latencyMs;  // filled by the page from latency checks
  bool online = true;
  bool disabled = false;  // no usable raw configuration
  bool selected = false;  // the first host that is online and enabled
  std::optional<std::string> description;
  std::optional<std::string> rawConfig;  // share link, Clash line or Xray JSON

  static constexpr std::string_view json_name = "HostSnapshot";
  static constexpr auto json_fields() {
    return std::make_tuple(
        json_field("id", &HostSnapshot::id), json_field("name", &HostSnapshot::name),
        json_field("countryCode", &HostSnapshot::countryCode),
        json_field("cityLabel", &HostSnapshot::cityLabel),
        json_field("protocol", &HostSnapshot::protocol), json_field("kind", &HostSnapshot::kind),
        json_field("group", &HostSnapshot::group),
        json_field("latencyMs", &HostSnapshot::latencyMs),
        json_field("online", &HostSnapshot::online),
        json_field("disabled", &HostSnapshot::disabled),
        json_field("selected", &HostSnapshot::selected),
        json_field("description", &HostSnapshot::description),
        json_field("rawConfig", &HostSnapshot::rawConfig));
  }
};

// Never written out: labels only rename and regroup the hosts of a body.
struct HostLabel {
  std::string name;  // country flag and code already stripped
  std::string countryCode;
  std::string raw;    // the trimmed label line, or the labelling object's JSON text
  std::string group;  // "bs" or "main"
};

}  // namespace sorvanelle
