/*
 * Loads the firewall state as one JSON object with missing parts filled in, and saves it back
 * whole, so a caller loads, edits and then saves.
 */
#include "firewall_state.h"

#include <stdexcept>

#include "folder_files.h"

namespace sorvanelle::fake_tools {

nlohmann::ordered_json load_firewall(const std::filesystem::path& folder) {
  auto state = read_json_file(folder / kFirewallStateFile);
  // A missing file reads as null and becomes an empty firewall.
  if (state.is_null()) state = nlohmann::ordered_json::object();
  if (!state.is_object()) throw std::runtime_error("netsh-state.json must hold an object");
  if (!state.contains("profiles")) state["profiles"] = nlohmann::ordered_json::object();
  if (!state.contains("rules")) state["rules"] = nlohmann::ordered_json::array();
  // The defaults are in place by now, so only a value of the wrong type fails.
  if (!state["profiles"].is_object() || !state["rules"].is_array()) {
    throw std::runtime_error("netsh-state.json: \"profiles\" must be an object, \"rules\" a list");
  }
  return state;
}

void save_firewall(const std::filesystem::path& folder, const nlohmann::ordered_json& state) {
  write_json_file(folder / kFirewallStateFile, state);
}

}  // namespace sorvanelle::fake_tools
