#pragma once
// Traffic amounts as providers write them in headers and body lines:
// "upload=1; download=2; total=3", "2 GB", "1,5 / 10 ГБ".

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvanelle {

struct UserInfo {
  std::uint64_t upload = 0;
  std::uint64_t download = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::uint64_t> expire;
};

// "key=value" parts split at ";"; keys trimmed and ASCII lower-cased; a part
// without "=" skipped; a later key replaces an earlier one.
UserInfo parse_subscription_userinfo(std::string_view text);

// The first run of digits, "." and "," ("," read as "."), as a number.
std::optional<double> first_decimal_number(std::string_view text);

// 2^40, 2^30, 2^20 or 2^10 for a text naming TB/TiB/ТБ, GB, MB or KB (upper
// case compared, the first unit found in that order wins); none without one.
std::optional<double> size_unit_multiplier(std::string_view text);

// A size text ("2 GB", "512") in bytes: the first number times its unit,
// rounded half away from zero, 0 for negatives, saturating at 2^64-1.
std::optional<std::uint64_t> size_in_bytes(std::string_view text);

// Traffic sums and differences stop at the ends of the 64-bit range: a
// provider's nonsense (an upload of 2^64-1) must not wrap round to a small
// used amount or a large remainder.
inline std::uint64_t traffic_sum(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
inline std::uint64_t traffic_difference(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : 0;
}

struct TrafficValue {
  std::uint64_t used = 0;
  std::uint64_t remaining = 0;
  std::uint64_t limit = 0;
};

// A userinfo text with a non-zero total, or "remaining / limit" with units.
std::optional<TrafficValue> parse_traffic_value(std::string_view text);

// An 8-bit or 64-bit decimal: the whole text, one optional "+", nothing else.
std::optional<std::uint8_t> parse_u8_decimal(std::string_view text);
std::optional<std::uint64_t> parse_u64_decimal(std::string_view text);

}  // namespace sorvanelle
