#pragma once
// Writing JSON text: compact for answers, two-space pretty for files.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace sorvanelle {

// Fails with the writer's message (text that is not UTF-8) instead of throwing.
Result<std::string, std::string> to_compact_text(const nlohmann::ordered_json& value);
// Two-space indentation, one member or element per line, "[]" and "{}" for
// empty containers, no line feed after the last brace.
Result<std::string, std::string> to_pretty_text(const nlohmann::ordered_json& value);

}  // namespace sorvanelle
