#pragma once
// Writing JSON texts back from what was read (the lookups into read values
// are base/json_lookup.h). Written texts list object members sorted by key in byte
// order, whatever order the provider used: the raw configuration of a host is
// hashed byte for byte later, so one configuration must give one text.

#include <string>

#include "base/json_value.h"

namespace sorvanelle {

// Compact JSON (no blanks), members of every object sorted by key; numbers
// that a double would round keep the text they were read with.
std::string compact_sorted_json(const JsonValue& value);

}  // namespace sorvanelle
