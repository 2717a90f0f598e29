#pragma once
// Writing JSON text: compact for answers, two-space pretty for files.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/json_value.h"
#include "base/result.h"

namespace sorvanelle {

// Fails with the writer's message (text that is not UTF-8) instead of throwing.
Result<std::string, std::string> to_compact_text(const nlohmann::ordered_json& value);
// Two-space indentation, one member or element per line, "[]" and "{}" for
// empty containers, no line feed after the last brace.
Result<std::string, std::string> to_pretty_text(const nlohmann::ordered_json& value);

enum class JsonMemberOrder {
  AsRead,  // the reader admits no key twice
  ByKey,   // byte order; of two members with one key, the later
};

// Compact text of a value as the reader gave it. A number that neither a
// double nor a 64-bit integer holds exactly (an integer beyond 64 bits, 1e400,
// 1e-400) is written as it was read, so that what a peer sent comes back
// unchanged; other numbers as nlohmann writes them. Text that is not UTF-8
// gets U+FFFD in place of its bad bytes.
std::string to_compact_text(const JsonValue& value, JsonMemberOrder order);

}  // namespace sorvanelle
