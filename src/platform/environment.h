#pragma once
// The process environment.

#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle::platform {

// The variable's value as UTF-8; none when it is unset or not valid Unicode.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace sorvanelle::platform
