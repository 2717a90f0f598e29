#include "script.h"

#include <stdexcept>
#include <vector>

#include "folder_files.h"

namespace sorvanelle::fake_tools {
namespace {

using Json = nlohmann::ordered_json;

// Unknown keys are refused: a misspelt key would otherwise make a test pass
// against the default behaviour it meant to replace.
ScriptedRun read_rule(const Json& rule) {
  if (!rule.is_object()) throw std::runtime_error("a script rule must be an object");
  ScriptedRun run;
  for (const auto& [key, value] : rule.items()) {
    if (key == "args") {
      continue;
    } else if (key == "stdout") {
      run.standard_output = value.get<std::string>();
    } else if (key == "stderr") {
      run.standard_error = value.get<std::string>();
    } else if (key == "exit") {
      if (!value.is_number_integer() || value.get<long long>() < 0) {
        throw std::runtime_error("\"exit\" must be a non-negative integer");
      }
      run.exit_code = value.get<int>();
    } else if (key == "kill") {
      run.end_processes = value.get<bool>();
    } else if (key == "hold") {
      run.hold = value.get<bool>();
    } else {
      throw std::runtime_error("unknown script key \"" + key + "\"");
    }
  }
  return run;
}

bool leads(const Json& rule, const std::vector<std::string>& args) {
  if (!rule.contains("args")) return true;
  const auto expected = rule.at("args").get<std::vector<std::string>>();
  if (expected.size() > args.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != args[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<ScriptedRun> find_scripted_run(const Invocation& call) {
  const Json script = read_json_file(call.folder / kScriptFile);
  if (script.is_null()) return std::nullopt;
  try {
    if (!script.is_object()) throw std::runtime_error("the script must be an object");
    if (!script.contains(call.tool)) return std::nullopt;
    const Json& entry = script.at(call.tool);
    // One rule may stand alone instead of in a list.
    const Json rules = entry.is_array() ? entry : Json::array({entry});
    // Every rule is read, also after the one that applies, so that a broken
    // rule is found by the first run rather than by the run that needs it.
    std::optional<ScriptedRun> chosen;
    for (const Json& rule : rules) {
      ScriptedRun run = read_rule(rule);
      if (!chosen && leads(rule, call.args)) chosen = run;
    }
    return chosen;
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string(kScriptFile) + ": " + e.what());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(kScriptFile) + ": " + e.what());
  }
}

}  // namespace sorvanelle::fake_tools
