#include "support/fake_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/read_file.h"

namespace sorvanelle::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kToolNames[] = {"netsh", "taskkill", "tasklist", "schtasks",
                                      "cmd",   "ipconfig", "route",    "powershell"};

fs::path built_tools_dir() {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_FAKE_TOOLS_DIR)));
}

// The file's JSON, or null when it does not exist; a broken file fails the test.
Json read_json(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return nullptr;
  auto bytes = platform::read_file(path);
  if (!bytes) {
    ADD_FAILURE() << path << ": " << bytes.error();
    return nullptr;
  }
  try {
    return Json::parse(*bytes);
  } catch (const nlohmann::json::exception& e) {
    ADD_FAILURE() << path << ": " << e.what();
    return nullptr;
  }
}

void write_json(const fs::path& path, const Json& value) {
  auto written = platform::write_file_atomic(path, value.dump(2) + "\n");
  if (!written) ADD_FAILURE() << path << ": " << written.error();
}

template <typename T>
T read_or(const Json& value, T fallback) {
  try {
    return value.get<T>();
  } catch (const nlohmann::json::exception& e) {
    ADD_FAILURE() << "unexpected shape in a fake tool's file: " << e.what() << "\n" << value.dump();
    return fallback;
  }
}

}  // namespace

void PrintTo(const ToolCall& call, std::ostream* os) {
  *os << Json{{"tool", call.tool}, {"args", call.args}}.dump();
}

void PrintTo(const FirewallPolicy& policy, std::ostream* os) {
  *os << policy.inbound << "," << policy.outbound;
}

std::vector<FirewallRule> FirewallState::rules_named(std::string_view name) const {
  std::vector<FirewallRule> found;
  for (const auto& rule : rules) {
    auto it = rule.find("name");
    if (it != rule.end() && it->second == name) found.push_back(rule);
  }
  return found;
}

FirewallState FirewallState::windows_default() {
  const FirewallPolicy policy{"blockinbound", "allowoutbound"};
  return {{{"domain", policy}, {"private", policy}, {"public", policy}}, {}};
}

FakeTools::FakeTools() : dir_("sorvanelle-fake-tools") {
  for (const char* name : kToolNames) {
    bool copied = false;
    // ".exe" on Windows only; whichever the build made is copied.
    for (const std::string& file : std::vector<std::string>{std::string(name) + ".exe", name}) {
      std::error_code ec;
      if (!fs::is_regular_file(built_tools_dir() / file, ec)) continue;
      fs::copy_file(built_tools_dir() / file, folder() / file, ec);
      if (ec) ADD_FAILURE() << "copying " << file << ": " << ec.message();
      copied = true;
      break;
    }
    if (!copied) ADD_FAILURE() << "fake " << name << " not built in " << built_tools_dir();
  }
  set_firewall(FirewallState::windows_default());
}

std::unique_ptr<platform::ToolRunner> FakeTools::runner() const {
  return platform::make_tool_runner(folder());
}

void FakeTools::script(const std::string& tool, ScriptedRun run) {
  script_.emplace_back(tool, std::move(run));
  Json script = Json::object();
  for (const auto& [name, rule] : script_) {
    Json entry = {{"stdout", rule.standard_output},
                  {"stderr", rule.standard_error},
                  {"exit", rule.exit_code}};
    if (!rule.leading_args.empty()) entry["args"] = rule.leading_args;
    if (rule.end_processes) entry["kill"] = true;
    if (rule.hold) entry["hold"] = true;
    script[name].push_back(std::move(entry));
  }
  write_json(folder() / "tools-script.json", script);
}

void FakeTools::clear_script() {
  script_.clear();
  std::error_code ec;
  fs::remove(folder() / "tools-script.json", ec);
}

std::vector<ToolCall> FakeTools::calls() const {
  std::vector<ToolCall> calls;
  std::error_code ec;
  if (!fs::exists(folder() / "tools-log.jsonl", ec)) return calls;
  auto bytes = platform::read_file(folder() / "tools-log.jsonl");
  if (!bytes) {
    ADD_FAILURE() << "tools-log.jsonl: " << bytes.error();
    return calls;
  }
  std::istringstream lines(*bytes);
  for (std::string line; std::getline(lines, line);) {
    try {
      const Json record = Json::parse(line);
      calls.push_back({record.at("tool").get<std::string>(),
                       record.at("args").get<std::vector<std::string>>()});
    } catch (const nlohmann::json::exception& e) {
      ADD_FAILURE() << "tools-log.jsonl line " << line << ": " << e.what();
    }
  }
  return calls;
}

std::vector<ToolCall> FakeTools::calls_of(std::string_view tool) const {
  std::vector<ToolCall> found;
  for (auto& call : calls()) {
    if (call.tool == tool) found.push_back(std::move(call));
  }
  return found;
}

std::vector<std::optional<std::string>> FakeTools::module_paths_of(std::string_view tool) const {
  std::vector<std::optional<std::string>> paths;
  auto bytes = platform::read_file(folder() / "tools-log.jsonl");
  if (!bytes) return paths;
  std::istringstream lines(*bytes);
  for (std::string line; std::getline(lines, line);) {
    const Json record = Json::parse(line, nullptr, false);
    if (!record.is_object() || record.value("tool", "") != tool) continue;
    const Json path = record.value("PSModulePath", Json());
    paths.push_back(path.is_string() ? std::optional<std::string>(path.get<std::string>())
                                     : std::nullopt);
  }
  return paths;
}

FirewallState FakeTools::firewall() const {
  const Json json = read_json(folder() / "netsh-state.json");
  FirewallState state;
  if (!json.is_object()) return state;
  if (json.contains("profiles")) {
    for (const auto& [name, policy] : json["profiles"].items()) {
      state.profiles[name] = {read_or<std::string>(policy.value("inbound", Json()), ""),
                              read_or<std::string>(policy.value("outbound", Json()), "")};
    }
  }
  if (json.contains("rules")) {
    for (const auto& rule : json["rules"]) state.rules.push_back(read_or<FirewallRule>(rule, {}));
  }
  return state;
}

void FakeTools::set_firewall(const FirewallState& state) {
  Json json = {{"profiles", Json::object()}, {"rules", Json::array()}};
  for (const auto& [name, policy] : state.profiles) {
    json["profiles"][name] = {{"inbound", policy.inbound}, {"outbound", policy.outbound}};
  }
  for (const auto& rule : state.rules) json["rules"].push_back(rule);
  write_json(folder() / "netsh-state.json", json);
}

std::map<std::string, ScheduledTask> FakeTools::scheduled_tasks() const {
  const Json json = read_json(folder() / "schtasks-state.json");
  if (!json.is_object() || !json.contains("tasks")) return {};
  return read_or<std::map<std::string, ScheduledTask>>(json["tasks"], {});
}

std::optional<std::uint32_t> FakeTools::wait_until_held(const std::string& tool) const {
  const fs::path pid_file = folder() / (tool + ".pid");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(pid_file, ec)) {
      auto text = platform::read_file(pid_file);
      if (text) {
        try {
          return static_cast<std::uint32_t>(std::stoul(*text));
        } catch (const std::exception&) {
          ADD_FAILURE() << pid_file << " holds " << *text;
          return std::nullopt;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace sorvanelle::test
