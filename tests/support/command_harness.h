#pragma once
// Drives page commands through the real dispatcher, as the shell would, over
// a scratch application-data folder and recording fakes.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "app_handle/settings_effects.h"
#include "support/fake_process_table.h"
#include "support/memory_registry.h"
#include "support/recording_tool_runner.h"
#include "support/step_log.h"
#include "support/test_paths.h"

namespace sorvanelle::test {

// Records what saving the settings set off, in order.
class RecordingSettingsEffects : public SettingsEffects {
 public:
  Result<void, std::string> apply_autostart(bool enabled) override;
  bool core_running(CoreRuntimeState&) override;
  void apply_network_policy(bool core_running) override;
  void refresh_tray_menu(bool core_running) override;

  std::vector<std::string> events;
  // When set, every event goes here too, beside the other fakes' steps.
  StepLog* steps = nullptr;
  bool running = false;
  std::optional<std::string> autostart_error;

 private:
  void record(std::string event);
};

struct Answer {
  bool ok = false;
  std::string json;  // compact JSON; a failure is a JSON string
  bool operator==(const Answer&) const = default;
  friend void PrintTo(const Answer& a, std::ostream* os) {
    *os << (a.ok ? "ok " : "error ") << a.json;
  }
};

// A failure's answer: the error text as a JSON string.
std::string string_answer(const std::string& text);

// Collects answers that may arrive on another thread.
class AnswerBox {
 public:
  Responder responder();
  Answer wait();
  bool has_answer();
  int count();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

class CommandHarness {
 public:
  CommandHarness();
  // Calls `name` with the JSON `payload` text and waits for its answer.
  Answer call(const std::string& name, const std::string& payload = "{}");
  CommandCall make_call(const std::string& name, const std::string& payload, AnswerBox& box);

  // <scratch>/<application identifier>: where settings.json lives.
  std::filesystem::path app_data_dir() const;
  std::filesystem::path settings_path() const { return app_data_dir() / "settings.json"; }

  // Scratch folders standing in for the machine's: roaming application data,
  // the installed resources (also the executable's folder), the working
  // folder and the temporary folder.
  ScratchDir roaming;
  ScratchDir resources;
  ScratchDir working;
  ScratchDir temp;
  bool elevated = false;
  // What app.process_arguments answers.
  std::vector<std::optional<std::string>> arguments = {"sorvanelle.exe"};
  RecordingSettingsEffects effects;
  // The effects' events, "proxy notice" for each app.notify_proxy_change
  // call, and whatever else a test joins to it (a held core, a shell), in
  // the one order they happened.
  StepLog steps;
  // The system's programs as app.tools sees them: recorded, never started.
  RecordingToolRunner tools;
  // The per-user registry and the process list as app.registry and
  // app.processes see them. app.notify_proxy_change counts its calls in
  // `proxy_change_notices` and fails with `notify_error` while that is set.
  MemoryRegistry registry;
  FakeProcessTable processes;
  int proxy_change_notices = 0;
  std::optional<std::string> notify_error;
  App app;
  CoreRuntimeState state;
  AsyncRuntime runtime;
  DispatchContext context{app, state, runtime};
};

std::string read_whole_file(const std::filesystem::path& path);
void write_whole_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace sorvanelle::test
