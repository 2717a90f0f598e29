#pragma once
// The files a tools folder holds next to the programs. Tests read and write
// them through tests/support/fake_tools.h; the formats are described there.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace sorvanelle::fake_tools {

inline constexpr const char* kCallLogFile = "tools-log.jsonl";
inline constexpr const char* kScriptFile = "tools-script.json";
inline constexpr const char* kFirewallStateFile = "netsh-state.json";
inline constexpr const char* kTaskStateFile = "schtasks-state.json";
// "<tool>.pid": written by a tool that the script holds running.
std::string held_pid_file(const std::string& tool);

// The file's JSON, or null when the file does not exist. Throws when it cannot
// be read or parsed: a broken state must fail the run, not start it afresh.
nlohmann::ordered_json read_json_file(const std::filesystem::path& path);

// Replaces the file whole (temporary file and rename), so that a test reading
// it while a tool runs sees the old state or the new one.
void write_json_file(const std::filesystem::path& path, const nlohmann::ordered_json& value);

}  // namespace sorvanelle::fake_tools
