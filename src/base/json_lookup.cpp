/*
 * Walks a parsed JsonValue tree by key, path, array index or pointer, and gives up with nullptr or
 * nullopt at the first step that does not fit. Pointers returned lead into the caller's tree and
 * copy nothing, so they hold only while that tree lives unchanged.
 */
#include "base/json_lookup.h"

#include <charconv>

namespace sorvanelle {

using Kind = JsonValue::Kind;

const JsonValue* json_member(const JsonValue* value, std::string_view key) {
  return value ? value->find(key) : nullptr;
}

const JsonValue* json_member(const JsonValue* value, std::initializer_list<std::string_view> path) {
  // A null from one step is carried through the steps after it; an empty path gives back `value`
  // itself.
  for (auto key : path) value = json_member(value, key);
  return value;
}

const JsonValue* json_member_of_kind(const JsonValue& object, std::string_view key, Kind kind) {
  const JsonValue* member = object.find(key);
  return member && member->kind == kind ? member : nullptr;
}

const JsonValue* json_object(const JsonValue* value) {
  return value && value->kind == Kind::Object ? value : nullptr;
}

const JsonValue* json_first_element(const JsonValue* value) {
  return value && value->kind == Kind::Array && !value->items.empty() ? &value->items.front()
                                                                      : nullptr;
}

const std::string* json_string(const JsonValue* value) {
  return value && value->kind == Kind::String ? &value->text : nullptr;
}

std::optional<std::uint64_t> json_non_negative_integer(const JsonValue* value) {
  if (!value) return std::nullopt;
  // The reader stores integers up to INT64_MAX as Integer and larger ones as Unsigned, so both
  // kinds have to be looked at.
  if (value->kind == Kind::Integer && value->integer >= 0) {
    return static_cast<std::uint64_t>(value->integer);
  }
  if (value->kind == Kind::Unsigned) return value->unsigned_;
  return std::nullopt;
}

bool json_is_true(const JsonValue* value) {
  return value && value->kind == Kind::Bool && value->boolean;
}

std::optional<std::string> first_present_key(const JsonValue& object,
                                             std::initializer_list<std::string_view> keys) {
  // The order of `keys` decides, not that of the document: {"b":"x","a":"y"} asked for a, then b,
  // gives "y".
  for (const std::string_view key : keys) {
    if (const JsonValue* member = json_member_of_kind(object, key, Kind::String)) {
      return member->text;
    }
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
    // The rest keeps its slash for the check at the top of the loop: "/vnext/0" yields the token
    // "vnext" and leaves "/0".
    pointer = slash == std::string_view::npos ? std::string_view() : pointer.substr(slash);
    if (at->kind == Kind::Object) {
      at = at->find(token);
    } else if (at->kind == Kind::Array) {
      std::size_t index = 0;
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
      // The token must be a number to its last byte: "1x" stops short of the end, and "-1" does
      // not parse as an unsigned index.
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
