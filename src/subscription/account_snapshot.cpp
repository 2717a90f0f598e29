#include "subscription/account_snapshot.h"

#include <array>
#include <cstdio>

#include "base/text_case.h"
#include "base/white_space.h"
#include "subscription/text_decoders.h"
#include "subscription/traffic_values.h"

namespace sorvanelle {
namespace {

bool is_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

std::optional<std::string> first_present(const HeaderLookup& headers,
                                         std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    if (auto value = headers(name)) return value;
  }
  return std::nullopt;
}

std::string decode_base64_prefixed(const std::string& text) {
  constexpr std::string_view kPrefix = "base64:";
  if (text.rfind(kPrefix, 0) != 0) return text;
  auto decoded = decode_base64_lenient(std::string_view(text).substr(kPrefix.size()));
  return decoded ? *decoded : text;
}

bool header_flag_is_true(const std::optional<std::string>& value) {
  return value && (equals_ignoring_ascii_case(*value, "true") || *value == "1");
}

std::optional<std::uint8_t> parse_first_digit_run(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && !(text[start] >= '0' && text[start] <= '9')) ++start;
  std::size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (start == end) return std::nullopt;
  return parse_u8_decimal(text.substr(start, end - start));
}

bool is_handle_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_bare_handle(std::string_view text) {
  if (text.size() < 4 || text.size() > 32) return false;
  for (char c : text) {
    if (!is_handle_char(c)) return false;
  }
  return true;
}

std::string to_at_handle(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.starts_with('@') && is_bare_handle(trimmed)) return "@" + std::string(trimmed);
  return std::string(trimmed);
}

std::optional<std::string> handle_from_description(const std::string& description) {
  const auto tg = ascii_lower(description).find("tg:");
  if (tg == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(description).substr(tg + 3);
  rest = trim_white_space(rest);  // only its start matters below
  while (!rest.empty() && rest.front() == '@') rest.remove_prefix(1);
  std::size_t length = 0;
  while (length < rest.size() && is_handle_char(rest[length])) ++length;
  const std::string_view handle = rest.substr(0, length);
  if (!is_bare_handle(handle)) return std::nullopt;
  return to_at_handle(handle);
}

std::optional<std::string> handle_from_disposition(const std::string& disposition) {
  std::string_view rest = disposition;
  while (true) {
    const auto semicolon = rest.find(';');
    const std::string_view part = trim_white_space(rest.substr(0, semicolon));
    if (part.starts_with("filename=")) {
      std::string_view name = part.substr(9);
      while (!name.empty() && name.front() == '"') name.remove_prefix(1);
      while (!name.empty() && name.back() == '"') name.remove_suffix(1);
      name = trim_white_space(name);
      if (name.empty()) return std::nullopt;
      return to_at_handle(name);
    }
    if (semicolon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(semicolon + 1);
  }
}

std::string derive_username(const HeaderLookup& headers, const std::string& description,
                            const std::string& title) {
  std::optional<std::string> candidate = handle_from_description(description);
  if (!candidate)
    candidate = first_present(headers, {"x-username", "x-user-name", "x-subscription-user"});
  if (!candidate) {
    if (auto disposition = headers("content-disposition")) {
      candidate = handle_from_disposition(*disposition);
    }
  }
  if (candidate && !is_blank(*candidate)) return *candidate;
  return title;
}

// The link's last path segment, when it is one the whitelist service knows.
std::optional<std::string> whitelist_segment(std::string_view link) {
  std::string_view path = link.substr(0, link.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view segment =
      trim_white_space(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (segment.size() < 6) return std::nullopt;
  for (char c : segment) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_')) {
      return std::nullopt;
    }
  }
  return std::string(segment);
}

std::optional<BsTrafficSnapshot> bs_traffic_from_endpoint(std::string_view link,
                                                          const SnapshotTexts& texts,
                                                          const WhitelistFetch& fetch) {
  if (texts.whitelist_marker.empty() ||
      link.find(texts.whitelist_marker) == std::string_view::npos || !fetch) {
    return std::nullopt;
  }
  auto segment = whitelist_segment(link);
  if (!segment) return std::nullopt;
  auto body = fetch(texts.whitelist_url_prefix + *segment + texts.whitelist_url_suffix);
  if (!body) return std::nullopt;
  auto answer = parse_as<PublicBsTrafficResponse>(*body);
  if (!answer || answer->limit_bytes == 0) return std::nullopt;
  return BsTrafficSnapshot{
      answer->used_bytes.value_or(traffic_difference(answer->limit_bytes, answer->remaining_bytes)),
      answer->remaining_bytes, answer->limit_bytes};
}

std::optional<std::uint64_t> bs_header(const HeaderLookup& headers,
                                       const std::array<std::string_view, 4>& names) {
  for (auto name : names) {
    if (auto value = headers(name)) {
      if (auto bytes = size_in_bytes(*value)) return bytes;
    }
  }
  return std::nullopt;
}

std::optional<BsTrafficSnapshot> bs_traffic_from_lines(std::string_view text) {
  while (!text.empty()) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string upper = to_upper_unicode(line);
    const bool bs = upper.find("\xD0\x91\xD0\xA1") != std::string::npos ||
                    upper.find("BS") != std::string::npos;
    const bool traffic =
        upper.find("\xD0\xA2\xD0\xA0\xD0\x90\xD0\xA4\xD0\x98\xD0\x9A") != std::string::npos ||
        upper.find("TRAFFIC") != std::string::npos;
    if (bs && traffic) {
      if (auto value = parse_traffic_value(line)) {
        return BsTrafficSnapshot{value->used, value->remaining, value->limit};
      }
    }
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return std::nullopt;
}

std::optional<BsTrafficSnapshot> read_bs_traffic(const HeaderLookup& headers, std::string_view body,
                                                 std::string_view link, const SnapshotTexts& texts,
                                                 const WhitelistFetch& fetch) {
  if (auto from_endpoint = bs_traffic_from_endpoint(link, texts, fetch)) return from_endpoint;

  const auto remaining = bs_header(headers, {"x-bs-traffic-remaining", "x-bs-remaining",
                                             "x-traffic-bs-remaining", "bs-traffic-remaining"});
  const auto used = bs_header(
      headers, {"x-bs-traffic-used", "x-bs-used", "x-traffic-bs-used", "bs-traffic-used"});
  const auto limit = bs_header(
      headers, {"x-bs-traffic-limit", "x-bs-limit", "x-traffic-bs-limit", "bs-traffic-limit"});
  if (remaining && limit)
    return BsTrafficSnapshot{traffic_difference(*limit, *remaining), *remaining, *limit};
  if (used && limit) return BsTrafficSnapshot{*used, traffic_difference(*limit, *used), *limit};

  for (auto name : {"x-bs-traffic", "x-bs-traffic-userinfo", "x-traffic-bs", "bs-traffic"}) {
    if (auto value = headers(name)) {
      if (auto parsed = parse_traffic_value(*value)) {
        return BsTrafficSnapshot{parsed->used, parsed->remaining, parsed->limit};
      }
    }
  }

  if (auto found = bs_traffic_from_lines(body)) return found;
  if (auto decoded = decode_base64_lenient(body)) return bs_traffic_from_lines(*decoded);
  return std::nullopt;
}

HwidSnapshot read_hwid(const std::map<std::string, std::string>& map) {
  const auto get = [&map](const char* name) -> std::optional<std::string> {
    auto it = map.find(name);
    if (it == map.end()) return std::nullopt;
    return it->second;
  };
  HwidSnapshot hwid;
  if (header_flag_is_true(get("x-hwid-not-supported"))) {
    hwid.last_error = "HWID is not supported by this subscription response";
  } else if (header_flag_is_true(get("x-hwid-max-devices-reached"))) {
    hwid.last_error = "HWID device limit has been reached";
  }
  const auto limit_text = get("x-hwid-limit");
  if (auto limit = limit_text ? parse_u8_decimal(*limit_text) : std::nullopt) {
    hwid.device_limit = *limit;
  } else if (auto announce = get("x-hwid-max-devices-announce")) {
    hwid.device_limit = parse_first_digit_run(*announce).value_or(0);
  }
  if (auto used = get("x-hwid-devices-used")) {
    hwid.devices_used = parse_first_digit_run(*used).value_or(0);
  } else if (auto used_alt = get("x-hwid-used")) {
    hwid.devices_used = parse_first_digit_run(*used_alt).value_or(0);
  }
  if (!hwid.last_error) {
    const auto active = get("x-hwid-active");
    hwid.active = header_flag_is_true(active ? active : limit_text);
  }
  return hwid;
}

}  // namespace

std::string format_iso8601_utc(std::uint64_t seconds) {
  // Days to the proleptic Gregorian date, with 400-year eras of 146097 days
  // and years starting in March.
  const std::int64_t z = static_cast<std::int64_t>(seconds / 86400) + 719468;
  const std::uint64_t rest = seconds % 86400;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02llu:%02llu:%02lluZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<unsigned long long>(rest / 3600),
                static_cast<unsigned long long>((rest % 3600) / 60),
                static_cast<unsigned long long>(rest % 60));
  return text;
}

SnapshotResult build_subscription_snapshot(const HeaderLookup& headers, int status,
                                           std::string_view body, std::string_view trimmed_link,
                                           const SnapshotTexts& texts,
                                           const WhitelistFetch& fetch_whitelist,
                                           std::uint64_t now_seconds) {
  SnapshotResult result;
  SubscriptionSnapshot& s = result.snapshot;

  const auto userinfo = headers("subscription-userinfo");
  const UserInfo info = userinfo ? parse_subscription_userinfo(*userinfo) : UserInfo{};
  s.used_traffic_bytes = traffic_sum(info.upload, info.download);
  s.traffic_limit_bytes = info.total.value_or(0);

  if (auto announce = first_present(headers, {"announce", "x-announce"})) {
    std::string decoded = decode_base64_prefixed(*announce);
    if (!is_blank(decoded)) s.announce = std::move(decoded);
  }
  if (auto interval = headers("profile-update-interval")) {
    s.update_interval_hours = parse_u8_decimal(*interval).value_or(6);
  }
  s.support_url = first_present(headers, {"support-url", "profile-web-page-url"})
                      .value_or(texts.default_support_url);
  s.expire_at = info.expire ? format_iso8601_utc(*info.expire) : "1970-01-01T00:00:00Z";
  if (info.expire && *info.expire > now_seconds) {
    const std::uint64_t days = (*info.expire - now_seconds) / 86400;
    s.days_left = static_cast<std::uint16_t>(days > 65535 ? 65535 : days);
  }

  s.bs_traffic = read_bs_traffic(headers, body, trimmed_link, texts, fetch_whitelist);

  for (const char* name :
       {"x-hwid-active", "x-hwid-limit", "x-hwid-not-supported", "x-hwid-max-devices-reached",
        "x-hwid-max-devices-announce", "x-hwid-devices-used", "x-hwid-used"}) {
    if (auto value = headers(name)) result.hwid_headers[name] = *value;
  }
  s.hwid = read_hwid(result.hwid_headers);

  const auto title = first_present(headers, {"profile-title", "profile-title-base64"});
  const std::string decoded_title = title ? decode_base64_prefixed(*title) : "";
  s.profile_title = !is_blank(decoded_title) ? decoded_title : texts.default_profile_title;

  const auto description = first_present(
      headers, {"x-user-description", "x-remnawave-user-description", "x-remnawave-description",
                "x-description", "x-subscription-description", "profile-description"});
  s.user_description = description && !is_blank(*description) ? *description : "";

  const auto user_status = first_present(headers, {"x-user-status", "x-subscription-status"});
  s.user_status =
      user_status && !is_blank(*user_status) ? *user_status : "HTTP " + std::to_string(status);

  s.username = derive_username(headers, s.user_description, s.profile_title);
  s.last_updated_at = format_iso8601_utc(now_seconds);
  return result;
}

}  // namespace sorvanelle
