#pragma once
// Reading host records out of parsed JSON, and writing JSON texts back from
// what was read. Written texts list object members sorted by key in byte
// order, whatever order the provider used: the raw configuration of a host is
// hashed byte for byte later, so one configuration must give one text.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"

namespace sorvanelle {

// Compact JSON (no blanks), members of every object sorted by key; numbers
// that a double would round keep the text they were read with.
std::string compact_sorted_json(const JsonValue& value);

// The string value of the first key in `keys` whose member is a string
// (untrimmed, possibly empty); members of other types are passed over.
std::optional<std::string> first_present_key(const JsonValue& object,
                                             std::initializer_list<std::string_view> keys);

// The value at an RFC 6901 pointer such as "/settings/vnext/0", or nullptr.
const JsonValue* json_at_pointer(const JsonValue& value, std::string_view pointer);

}  // namespace sorvanelle
