#pragma once
// Our JSON tree as one of nlohmann's value types: `ordered_json` keeps the
// members in document order, `json` sorts them by key. Of two members with
// one key the later wins. Numbers become doubles where they are floats: an
// integer beyond 64 bits is rounded and 1e400 is infinite (written as null),
// so a value that goes back out as text goes through to_compact_text
// (json_writer.h) instead.

#include "base/json_value.h"

namespace sorvanelle {

template <typename Json>
Json to_nlohmann(const JsonValue& value) {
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
      Json out = Json::array();
      for (const JsonValue& item : value.items) out.push_back(to_nlohmann<Json>(item));
      return out;
    }
    case JsonValue::Kind::Object: {
      Json out = Json::object();
      for (const auto& [key, member] : value.members) out[key] = to_nlohmann<Json>(member);
      return out;
    }
  }
  return nullptr;
}

}  // namespace sorvanelle
