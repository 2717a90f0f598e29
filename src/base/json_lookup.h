#pragma once
// Lookups into a read JSON value that tolerate a missing or mistyped step: a
// member of the wrong kind counts as absent, so a hand-edited configuration
// or a provider's odd record is passed over rather than failing the read.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"

namespace sorvanelle {

// The member `key` of an object, else nullptr (also for a null `value`).
const JsonValue* json_member(const JsonValue* value, std::string_view key);
// The member at the end of `path`, each step a member of an object.
const JsonValue* json_member(const JsonValue* value, std::initializer_list<std::string_view> path);
// The member `key` when it is of `kind`.
const JsonValue* json_member_of_kind(const JsonValue& object, std::string_view key,
                                     JsonValue::Kind kind);

const JsonValue* json_object(const JsonValue* value);
// The first element of a non-empty array (Xray's "vnext[0]").
const JsonValue* json_first_element(const JsonValue* value);
const std::string* json_string(const JsonValue* value);
// A JSON integer of at least 0, never a float such as 443.0.
std::optional<std::uint64_t> json_non_negative_integer(const JsonValue* value);
bool json_is_true(const JsonValue* value);

// The string value of the first key in `keys` whose member is a string
// (untrimmed, possibly empty); members of other types are passed over.
std::optional<std::string> first_present_key(const JsonValue& object,
                                             std::initializer_list<std::string_view> keys);

// The value at an RFC 6901 pointer such as "/settings/vnext/0", or nullptr.
const JsonValue* json_at_pointer(const JsonValue& value, std::string_view pointer);

}  // namespace sorvanelle
