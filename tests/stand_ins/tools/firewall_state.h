#pragma once
// The firewall as netsh leaves it: netsh-state.json in the tools folder.
//
//   {"profiles": {"domain": {"inbound": "blockinbound", "outbound": "allowoutbound"},
//                 "private": {...}, "public": {...}},
//    "rules": [{"name": "...", "dir": "out", "action": "allow", ...}, ...]}
//
// A profile that no command has set and no test has seeded is absent. Rules
// keep the order they were added in; their keys are lowercase and their values
// as given. Windows allows several rules of one name, and so does this file.

#include <filesystem>

#include <nlohmann/json.hpp>

namespace sorvanelle::fake_tools {

// The state with "profiles" and "rules" present; throws when the file is broken.
nlohmann::ordered_json load_firewall(const std::filesystem::path& folder);
void save_firewall(const std::filesystem::path& folder, const nlohmann::ordered_json& state);

}  // namespace sorvanelle::fake_tools
