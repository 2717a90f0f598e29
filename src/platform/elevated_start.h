#pragma once
// Starts a program again through the system's elevation prompt.

#include <cstdint>
#include <filesystem>

namespace sorvanelle::platform {

// ShellExecuteW with the verb "runas": blocks until the prompt is answered
// and gives the call's result, above 32 when the elevated program started.
// The POSIX build has no such prompt and answers 5 (access denied), as a
// declined prompt does.
std::intptr_t start_elevated(const std::filesystem::path& program);

}  // namespace sorvanelle::platform
