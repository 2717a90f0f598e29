#pragma once
// What the fakes need from the OS; one implementation per platform folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle::fake_tools {

// The running program's own file, found by the OS rather than from argv[0].
std::filesystem::path own_program();
std::uint32_t own_process_id();

// A variable of this process's environment as UTF-8; nullopt when unset.
std::optional<std::string> environment_variable(const char* name);

// `tool` as a file name in the tools folder (".exe" added on Windows).
std::string program_file_name(std::string_view tool);

// Appends `bytes` with one write to a file opened for appending, so that
// records of tools running at the same time do not interleave. Throws on failure.
void append_to_file(const std::filesystem::path& path, std::string_view bytes);

enum class EndOutcome { ended, not_found, denied };

// Ends the process `pid` (POSIX: SIGKILL when `force`, else SIGTERM; Windows:
// TerminateProcess). Never touches process ids 0 and 1, which POSIX reads as
// "my process group" and init.
EndOutcome end_process(std::uint32_t pid, bool force);

// Runs `program` with `arguments` (Windows: the command-line text after the
// program name, as cmd passes it on; POSIX: split at blanks) on this process's
// own standard streams, and returns its exit code. Throws when it cannot start.
int run_on_own_streams(const std::filesystem::path& program, std::string_view arguments);

}  // namespace sorvanelle::fake_tools
