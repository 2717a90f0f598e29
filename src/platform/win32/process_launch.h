#pragma once
// Pieces shared by everything here that starts a child process.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"

namespace sorvanelle::platform::win32 {

// The command line that CommandLineToArgvW and the C runtime's parser split
// back into exactly `program` and `args`.
std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& args);

// Everything read from `pipe` until the writer's ends are all closed.
std::string drain_pipe(void* pipe);

// A pipe whose child end can be inherited and whose parent end cannot.
bool make_child_pipe(OwnedHandle& read_end, OwnedHandle& write_end, bool child_reads);

}  // namespace sorvanelle::platform::win32
