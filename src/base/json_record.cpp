#include "base/json_record.h"

namespace sorvanelle::json_detail {

std::string describe(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::Bool:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case JsonValue::Kind::Integer:
      return "integer `" + std::to_string(value.integer) + "`";
    case JsonValue::Kind::Unsigned:
      return "integer `" + std::to_string(value.unsigned_) + "`";
    case JsonValue::Kind::Float:
      return "floating point `" + value.text + "`";
    case JsonValue::Kind::String:
      return "string " + nlohmann::json(value.text)
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case JsonValue::Kind::Array:
      return "sequence";
    case JsonValue::Kind::Object:
      return "map";
  }
  return "value";
}

JsonError invalid_type(const JsonValue& value, std::string_view expected) {
  return JsonError{"invalid type: " + describe(value) + ", expected " + std::string(expected),
                   value.end};
}

JsonError invalid_value(const JsonValue& value, std::string_view expected) {
  return JsonError{"invalid value: " + describe(value) + ", expected " + std::string(expected),
                   value.end};
}

JsonError invalid_length(const JsonValue& value, std::size_t length, std::string_view expected) {
  return JsonError{
      "invalid length " + std::to_string(length) + ", expected " + std::string(expected),
      value.end};
}

JsonError missing_field(const JsonValue& record, std::string_view key) {
  return JsonError{"missing field `" + std::string(key) + "`", record.end};
}

nlohmann::ordered_json to_ordered_json(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      return nullptr;
    case JsonValue::Kind::Bool:
      return value.boolean;
    case JsonValue::Kind::Integer:
      return value.integer;
    case JsonValue::Kind::Unsigned:
      return value.unsigned_;
    case JsonValue::Kind::Float:
      return value.floating;
    case JsonValue::Kind::String:
      return value.text;
    case JsonValue::Kind::Array: {
      auto out = nlohmann::ordered_json::array();
      for (const auto& item : value.items) out.push_back(to_ordered_json(item));
      return out;
    }
    case JsonValue::Kind::Object: {
      auto out = nlohmann::ordered_json::object();
      for (const auto& [key, member] : value.members) out[key] = to_ordered_json(member);
      return out;
    }
  }
  return nullptr;
}

}  // namespace sorvanelle::json_detail
