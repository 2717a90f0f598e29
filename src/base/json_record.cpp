/*
 * Words the errors of the typed reader and gives the header one compiled conversion to
 * ordered_json. Each error takes its position from the value at fault, which the reader recorded
 * while parsing, so decoding needs no access to the text.
 */
#include "base/json_record.h"

#include "base/json_convert.h"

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
      // The text as written is quoted rather than the double, so 443.0 keeps its ".0" and 1e400
      // does not turn into an infinity.
      return "floating point `" + json_excerpt(value.text) + "`";
    case JsonValue::Kind::String:
      // The dump adds the quotes and escapes; its replace handler puts U+FFFD for invalid UTF-8,
      // where the default handler would throw.
      return "string " + nlohmann::json(json_excerpt(value.text))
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
  // An absent field has no position, so the end of the record is given.
  return JsonError{"missing field `" + std::string(key) + "`", record.end};
}

nlohmann::ordered_json to_ordered_json(const JsonValue& value) {
  return to_nlohmann<nlohmann::ordered_json>(value);
}

}  // namespace sorvanelle::json_detail
