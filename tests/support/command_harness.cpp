#include "support/command_harness.h"

#include <fstream>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "build_settings.h"

namespace sorvanelle::test {

void RecordingSettingsEffects::record(std::string event) {
  if (steps != nullptr) steps->add(event);
  events.push_back(std::move(event));
}

Result<void, std::string> RecordingSettingsEffects::apply_autostart(bool enabled) {
  record(enabled ? "autostart on" : "autostart off");
  if (autostart_error) return fail(*autostart_error);
  return {};
}

bool RecordingSettingsEffects::core_running(CoreRuntimeState&) {
  record("check runtime");
  return running;
}

void RecordingSettingsEffects::apply_network_policy(bool core_running) {
  record(core_running ? "policy applied" : "policy removed");
}

void RecordingSettingsEffects::refresh_tray_menu(bool core_running) {
  record(core_running ? "tray connected" : "tray disconnected");
}

std::string string_answer(const std::string& text) {
  return nlohmann::json(text).dump();
}

Responder AnswerBox::responder() {
  return Responder([this](bool ok, std::string json) {
    std::lock_guard<std::mutex> guard(mutex_);
    answers_.push_back(Answer{ok, std::move(json)});
    changed_.notify_all();
  });
}

Answer AnswerBox::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !answers_.empty(); });
  return answers_.front();
}

bool AnswerBox::has_answer() {
  std::lock_guard<std::mutex> guard(mutex_);
  return !answers_.empty();
}

int AnswerBox::count() {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<int>(answers_.size());
}

CommandHarness::CommandHarness()
    : roaming("sorvanelle-app-data"),
      resources("sorvanelle-resources"),
      working("sorvanelle-working"),
      temp("sorvanelle-temp") {
  app.roaming_app_data_dir =
      [dir = roaming.path()]() -> Result<std::filesystem::path, std::string> { return dir; };
  app.resource_dir = [dir = resources.path()]() -> Result<std::filesystem::path, std::string> {
    return dir;
  };
  app.executable_path = [dir = resources.path()]() -> Result<std::filesystem::path, std::string> {
    return dir / "sorvanelle.exe";
  };
  // The handle of the desktop program; tests of the command-line tool's
  // handle clear it.
  app.desktop_program = app.executable_path;
  app.working_dir = [dir = working.path()]() -> Result<std::filesystem::path, std::string> {
    return dir;
  };
  app.temp_dir = [dir = temp.path()] { return dir; };
  app.process_arguments = [this] { return arguments; };
  app.is_elevated = [this] { return elevated; };
  app.settings_effects = &effects;
  app.tools = &tools;
  app.registry = &registry;
  app.processes = &processes;
  effects.steps = &steps;
  app.notify_proxy_change = [this]() -> Result<void, std::string> {
    ++proxy_change_notices;
    steps.add("proxy notice");
    if (notify_error) return fail(*notify_error);
    return {};
  };
}

std::filesystem::path CommandHarness::app_data_dir() const {
  return roaming.path() / build::kAppIdentifier;
}

CommandCall CommandHarness::make_call(const std::string& name, const std::string& payload,
                                      AnswerBox& box) {
  auto parsed = parse_json(payload);
  EXPECT_TRUE(parsed) << "test payload is not JSON: " << payload;
  return CommandCall{name, parsed ? std::move(*parsed) : JsonValue{}, "main", box.responder()};
}

Answer CommandHarness::call(const std::string& name, const std::string& payload) {
  AnswerBox box;
  auto call = make_call(name, payload, box);
  invoke_handler(context, call);
  return box.wait();
}

std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_whole_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace sorvanelle::test
