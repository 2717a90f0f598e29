#include "base/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace sorvanelle {
namespace {

Result<std::string, std::string> dump(const nlohmann::ordered_json& value, int indent) {
  try {
    return value.dump(indent);
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string(e.what()));
  }
}

}  // namespace

Result<std::string, std::string> to_compact_text(const nlohmann::ordered_json& value) {
  return dump(value, -1);
}

Result<std::string, std::string> to_pretty_text(const nlohmann::ordered_json& value) {
  return dump(value, 2);
}

namespace {

// A decimal number reduced to sign, significant digits and the power of ten
// of the first of them: "120.50" and "1.205e2" are the same number.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
  bool operator==(const DecimalDigits&) const = default;
};

DecimalDigits decimal_digits(std::string_view number) {
  constexpr std::int64_t kCap = 1'000'000'000;
  DecimalDigits out;
  std::size_t i = 0;
  if (i < number.size() && number[i] == '-') {
    out.negative = true;
    ++i;
  }
  std::int64_t point = 0;  // digits before the point
  bool after_point = false;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (c == '.') {
      after_point = true;
    } else if (c >= '0' && c <= '9') {
      if (out.digits.empty() && c == '0') {
        if (after_point && point > -kCap) --point;
        continue;
      }
      out.digits.push_back(c);
      if (!after_point && point < kCap) ++point;
    } else {
      break;
    }
  }
  std::int64_t exponent = 0;
  if (i < number.size()) {
    ++i;  // 'e' or 'E'
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    for (; i < number.size(); ++i) {
      if (exponent < kCap) exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  while (!out.digits.empty() && out.digits.back() == '0') out.digits.pop_back();
  out.exponent = out.digits.empty() ? 0 : point + exponent;
  return out;
}

// Whether the double read for a float gives its text back: its shortest form
// has the same digits. An integer text got a double only because it is beyond
// 64 bits, where the double is a rounding of it.
bool double_holds(const JsonValue& number) {
  if (!std::isfinite(number.floating)) return false;
  if (number.text.empty()) return true;  // built by the program, not read
  if (number.text.find_first_of(".eE") == std::string::npos) return false;
  char shortest[32];
  const auto [end, ec] = std::to_chars(shortest, shortest + sizeof shortest, number.floating);
  if (ec != std::errc()) return false;
  return decimal_digits(number.text) ==
         decimal_digits(std::string_view(shortest, static_cast<std::size_t>(end - shortest)));
}

void append_string(std::string& out, const std::string& text) {
  const bool plain = is_valid_utf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
                       return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
                     });
  if (plain) {
    out.push_back('"');
    out += text;
    out.push_back('"');
    return;
  }
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_value(std::string& out, const JsonValue& value, JsonMemberOrder order);

void append_member(std::string& out, const JsonMember& member, JsonMemberOrder order) {
  append_string(out, member.first);
  out.push_back(':');
  append_value(out, member.second, order);
}

void append_object(std::string& out, const JsonValue& object, JsonMemberOrder order) {
  out.push_back('{');
  if (order == JsonMemberOrder::AsRead) {
    for (std::size_t i = 0; i < object.members.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_member(out, object.members[i], order);
    }
  } else {
    std::vector<const JsonMember*> members;
    members.reserve(object.members.size());
    for (const JsonMember& member : object.members) members.push_back(&member);
    std::stable_sort(members.begin(), members.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1]->first == members[i]->first) continue;
      if (!first) out.push_back(',');
      first = false;
      append_member(out, *members[i], order);
    }
  }
  out.push_back('}');
}

void append_value(std::string& out, const JsonValue& value, JsonMemberOrder order) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      out += "null";
      return;
    case JsonValue::Kind::Bool:
      out += value.boolean ? "true" : "false";
      return;
    case JsonValue::Kind::Integer:
      out += std::to_string(value.integer);
      return;
    case JsonValue::Kind::Unsigned:
      out += std::to_string(value.unsigned_);
      return;
    case JsonValue::Kind::Float:
      out += double_holds(value) ? nlohmann::json(value.floating).dump() : value.text;
      return;
    case JsonValue::Kind::String:
      append_string(out, value.text);
      return;
    case JsonValue::Kind::Array: {
      out.push_back('[');
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_value(out, value.items[i], order);
      }
      out.push_back(']');
      return;
    }
    case JsonValue::Kind::Object:
      append_object(out, value, order);
      return;
  }
}

}  // namespace

std::string to_compact_text(const JsonValue& value, JsonMemberOrder order) {
  std::string out;
  append_value(out, value, order);
  return out;
}

}  // namespace sorvanelle
