#include "system/logon_task.h"

#include <array>

#include "base/path_text.h"
#include "base/utf8.h"
#include "platform/registry.h"
#include "platform/tool_runner.h"

namespace sorvanelle {
namespace {

constexpr const char* kTaskName = "SorvanelleVPN Autostart";

// The per-user start-up value that older versions used, kept masked (each
// byte XORed with kMask) so the program does not carry it as plain text.
constexpr unsigned char kMask = 0x5A;
std::string unmask(std::initializer_list<unsigned char> masked) {
  std::string text;
  for (unsigned char c : masked) text.push_back(static_cast<char>(c ^ kMask));
  return text;
}
// "Software\Microsoft\Windows\CurrentVersion\Run"
std::string older_startup_key() {
  return unmask({0x09, 0x35, 0x3c, 0x2e, 0x2d, 0x3b, 0x28, 0x3f, 0x06, 0x17, 0x33, 0x39,
                 0x28, 0x35, 0x29, 0x35, 0x3c, 0x2e, 0x06, 0x0d, 0x33, 0x34, 0x3e, 0x35,
                 0x2d, 0x29, 0x06, 0x19, 0x2f, 0x28, 0x28, 0x3f, 0x34, 0x2e, 0x0c, 0x3f,
                 0x28, 0x29, 0x33, 0x35, 0x34, 0x06, 0x08, 0x2f, 0x34});
}
// "SorvanelleVPN"
std::string older_startup_value() {
  return unmask({0x09, 0x35, 0x28, 0x2c, 0x3b, 0x34, 0x3f, 0x36, 0x36, 0x3f, 0x0c, 0x0a, 0x14});
}

void remove_older_startup_value(App& app) {
  if (!app.registry) return;
  auto key = app.registry->open_key(platform::RegistryRoot::CurrentUser, older_startup_key(),
                                    platform::RegistryAccess::Write);
  if (key) (void)(*key)->delete_value(older_startup_value());
}

}  // namespace

Result<void, std::string> apply_autostart(App& app, bool enabled) {
  remove_older_startup_value(app);

  // Only the desktop program registers itself: a task starting the
  // command-line tool would print its usage at every logon.
  if (!app.desktop_program) return fail(std::string("autostart needs the desktop program"));
  auto exe = app.desktop_program();
  if (!exe) return fail(std::move(exe).error());
  if (!app.tools) return fail(std::string("failed to run schtasks create: no system programs"));

  if (!enabled) {
    // Deleting a task that does not exist is fine; nothing here is reported.
    (void)app.tools->run("schtasks", {"/delete", "/tn", kTaskName, "/f"});
    return {};
  }
  auto created =
      app.tools->run("schtasks", {"/create", "/tn", kTaskName, "/tr", "\"" + path_text(*exe) + "\"",
                                  "/sc", "onlogon", "/rl", "highest", "/f"});
  if (!created) return fail("failed to run schtasks create: " + created.error());
  if (created->exit_code != 0) {
    return fail("schtasks create failed: " + decode_utf8_lossy(created->standard_error));
  }
  return {};
}

bool is_autostart_launch(App& app) {
  if (!app.process_arguments) return false;
  for (const auto& argument : app.process_arguments()) {
    if (argument && *argument == "--autostart") return true;
  }
  return false;
}

}  // namespace sorvanelle
