#include "subscription/json_text.h"

#include <charconv>

#include "base/json_writer.h"

namespace sorvanelle {

std::string compact_sorted_json(const JsonValue& value) {
  return to_compact_text(value, JsonMemberOrder::ByKey);
}

std::optional<std::string> first_present_key(const JsonValue& object,
                                             std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    const JsonValue* member = object.find(key);
    if (member && member->kind == JsonValue::Kind::String) return member->text;
  }
  return std::nullopt;
}

const JsonValue* json_at_pointer(const JsonValue& value, std::string_view pointer) {
  const JsonValue* at = &value;
  while (!pointer.empty()) {
    if (pointer.front() != '/') return nullptr;
    pointer.remove_prefix(1);
    const std::size_t slash = pointer.find('/');
    const std::string_view token = pointer.substr(0, slash);
    pointer = slash == std::string_view::npos ? std::string_view() : pointer.substr(slash);
    if (at->kind == JsonValue::Kind::Object) {
      at = at->find(token);
    } else if (at->kind == JsonValue::Kind::Array) {
      std::size_t index = 0;
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
      if (ec != std::errc() || end != token.data() + token.size() || token.empty()) return nullptr;
      at = index < at->items.size() ? &at->items[index] : nullptr;
    } else {
      return nullptr;
    }
    if (!at) return nullptr;
  }
  return at;
}

}  // namespace sorvanelle
