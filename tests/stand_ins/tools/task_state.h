#pragma once
// The scheduled tasks as schtasks leaves them: schtasks-state.json in the
// tools folder.
//
//   {"tasks": {"<task name>": {"sc": "onlogon", "tr": "\"C:\\app.exe\"", "rl": "highest"}}}
//
// Each task keeps the options it was created with that take a value, by their
// lowercase name without the slash ("/TN" is the key itself).

#include <filesystem>

#include <nlohmann/json.hpp>

namespace sorvanelle::fake_tools {

// The state with "tasks" present; throws when the file is broken.
nlohmann::ordered_json load_tasks(const std::filesystem::path& folder);
void save_tasks(const std::filesystem::path& folder, const nlohmann::ordered_json& state);

}  // namespace sorvanelle::fake_tools
