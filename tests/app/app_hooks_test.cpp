#include "app/app_hooks.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/recording_shell.h"

namespace sorvanelle::app {
namespace {

using test::CommandHarness;
using test::RecordingShell;
using Calls = std::vector<std::string>;

const std::string kRussianTray =
    "tray \xD0\x9F\xD0\xBE\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD1\x82\xD1\x8C|\xD0\x9F\xD0\xBE\xD0\xB4"
    "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8\xD1\x82\xD1\x8C|\xD0\x92\xD1\x8B\xD1\x85\xD0\xBE\xD0"
    "\xB4";

TEST(SetupApp, AutostartThenPolicyRemovalThenTray) {
  struct Case {
    const char* name;
    const char* settings;  // nullptr: no file
    Calls effects;
    std::string tray;
  };
  const Case cases[] = {
      {"first start", nullptr, {"autostart on", "policy removed"}, kRussianTray},
      {"autostart off",
       R"({"autostart":false,"language":"en"})",
       {"autostart off", "policy removed"},
       "tray Show App|Connect|Exit"},
      {"autostart unset", R"({})", {"policy removed"}, kRussianTray},
      {"corrupt settings", "{", {"policy removed"}, kRussianTray},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    if (c.settings) test::write_whole_file(h.settings_path(), c.settings);
    RecordingShell shell;
    EXPECT_TRUE(setup_app(h.app, shell));
    EXPECT_EQ(h.effects.events, c.effects);
    EXPECT_EQ(shell.calls, Calls{c.tray});
  }
}

TEST(SetupApp, ATrayThatCannotBeBuiltFailsTheStart) {
  CommandHarness h;
  RecordingShell shell;
  shell.build_tray_error = "no notification area";
  auto started = setup_app(h.app, shell);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "no notification area");
}

TEST(WindowEvents, CloseHidesAndDestroyCleansUp) {
  CommandHarness h;
  RecordingShell shell;
  handle_window_event(h.app, h.state, shell, "main", WindowEvent::Other);
  EXPECT_TRUE(shell.calls.empty());
  handle_window_event(h.app, h.state, shell, "main", WindowEvent::CloseRequested);
  EXPECT_EQ(shell.calls, Calls{"hide main"});
  EXPECT_TRUE(h.effects.events.empty());
  shell.calls.clear();
  handle_window_event(h.app, h.state, shell, "main", WindowEvent::Destroyed);
  EXPECT_EQ(h.effects.events, Calls{"policy removed"});
  ASSERT_FALSE(shell.calls.empty());
  EXPECT_EQ(shell.calls.front(), "image idle");
}

TEST(DropCoreRuntimeState, AnEmptySlotIsLeftAlone) {
  CommandHarness h;
  drop_core_runtime_state(h.app, h.state);
  EXPECT_FALSE(h.state.running);
}

}  // namespace
}  // namespace sorvanelle::app
