#include "task_state.h"

#include <stdexcept>

#include "folder_files.h"

namespace sorvanelle::fake_tools {

nlohmann::ordered_json load_tasks(const std::filesystem::path& folder) {
  auto state = read_json_file(folder / kTaskStateFile);
  if (state.is_null()) state = nlohmann::ordered_json::object();
  if (!state.is_object()) throw std::runtime_error("schtasks-state.json must hold an object");
  if (!state.contains("tasks")) state["tasks"] = nlohmann::ordered_json::object();
  if (!state["tasks"].is_object()) {
    throw std::runtime_error("schtasks-state.json: \"tasks\" must be an object");
  }
  return state;
}

void save_tasks(const std::filesystem::path& folder, const nlohmann::ordered_json& state) {
  write_json_file(folder / kTaskStateFile, state);
}

}  // namespace sorvanelle::fake_tools
