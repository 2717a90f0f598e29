#pragma once
// What the stand-in understands of a core configuration: the lines the
// system always writes, and the controller secret among them.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace stand_in_core {

// The file's text, or why it cannot be read ("configuration file <path>: ...").
sorvanelle::Result<std::string, std::string> read_core_config(std::string_view path);

// Fails with "configuration file <path>: <reason>" for the first fixed line
// that is missing, or when the last line is not the final MATCH rule.
sorvanelle::Result<void, std::string> check_core_config(std::string_view path,
                                                        std::string_view text);

// The text between the quotes of the `secret: "..."` line, taken as written:
// the system writes secrets that need no escapes. Empty when there is none.
std::string controller_secret(std::string_view text);

}  // namespace stand_in_core
