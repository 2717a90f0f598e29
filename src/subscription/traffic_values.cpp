#include "subscription/traffic_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "base/text_case.h"
#include "base/white_space.h"

namespace sorvanelle {
namespace {

std::uint64_t to_bytes(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

}  // namespace

std::optional<std::uint64_t> parse_u64_decimal(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint8_t> parse_u8_decimal(std::string_view text) {
  auto value = parse_u64_decimal(text);
  if (!value || *value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

UserInfo parse_subscription_userinfo(std::string_view text) {
  UserInfo info;
  while (true) {
    const auto semicolon = text.find(';');
    const std::string_view part = trim_white_space(text.substr(0, semicolon));
    const auto equals = part.find('=');
    if (equals != std::string_view::npos) {
      const std::string key = ascii_lower(trim_white_space(part.substr(0, equals)));
      const auto value = parse_u64_decimal(trim_white_space(part.substr(equals + 1)));
      if (key == "upload") info.upload = value.value_or(0);
      if (key == "download") info.download = value.value_or(0);
      if (key == "total") info.total = value;
      if (key == "expire") info.expire = value;
    }
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return info;
}

std::optional<double> first_decimal_number(std::string_view text) {
  const auto is_number_char = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; };
  std::size_t start = 0;
  while (start < text.size() && !is_number_char(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  std::string run;
  for (std::size_t i = start; i < text.size() && is_number_char(text[i]); ++i) {
    run.push_back(text[i] == ',' ? '.' : text[i]);
  }
  // One point at most, and at least one digit: "1.000.5" and "." are no numbers.
  if (run.find('.') != run.rfind('.') || run == ".") return std::nullopt;
  // from_chars reads the point as a point whatever the C locale says; the
  // desktop toolkit sets that locale from the user's environment, and under a
  // comma-decimal one strtod would stop at the point.
  double value = 0;
  const auto [end, error] =
      std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    // Only a run of hundreds of digits gets here: beyond any double, or a
    // fraction below the smallest one.
    const bool whole_part =
        run.substr(0, run.find('.')).find_first_not_of('0') != std::string::npos;
    return whole_part ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (error != std::errc() || end != run.data() + run.size()) return std::nullopt;
  return value;
}

std::optional<double> size_unit_multiplier(std::string_view text) {
  const std::string upper = to_upper_unicode(text);
  struct Unit {
    std::string_view names[3];
    double multiplier;
  };
  static const Unit kUnits[] = {
      {{"TIB", "TB", "\xD0\xA2\xD0\x91"}, 1099511627776.0},
      {{"GIB", "GB", "\xD0\x93\xD0\x91"}, 1073741824.0},
      {{"MIB", "MB", "\xD0\x9C\xD0\x91"}, 1048576.0},
      {{"KIB", "KB", "\xD0\x9A\xD0\x91"}, 1024.0},
  };
  for (const auto& unit : kUnits) {
    for (auto name : unit.names) {
      if (upper.find(name) != std::string::npos) return unit.multiplier;
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> size_in_bytes(std::string_view text) {
  auto number = first_decimal_number(text);
  if (!number) return std::nullopt;
  return to_bytes(*number * size_unit_multiplier(text).value_or(1.0));
}

std::optional<TrafficValue> parse_traffic_value(std::string_view text) {
  const UserInfo info = parse_subscription_userinfo(text);
  if (info.total && *info.total != 0) {
    const std::uint64_t used = traffic_sum(info.upload, info.download);
    return TrafficValue{used, traffic_difference(*info.total, used), *info.total};
  }
  std::string normalised(text);
  for (char& c : normalised) {
    if (c == ',') c = '.';
  }
  const auto slash = normalised.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string_view left = std::string_view(normalised).substr(0, slash);
  const std::string_view right = std::string_view(normalised).substr(slash + 1);
  const auto left_number = first_decimal_number(left);
  const auto right_number = first_decimal_number(right);
  if (!left_number || !right_number) return std::nullopt;
  const double unit =
      size_unit_multiplier(right).value_or(size_unit_multiplier(left).value_or(1.0));
  const std::uint64_t remaining = to_bytes(*left_number * unit);
  const std::uint64_t limit = to_bytes(*right_number * unit);
  return TrafficValue{traffic_difference(limit, remaining), remaining, limit};
}

}  // namespace sorvanelle
