/*
 * Feeds menu ids, icon clicks and refresh requests to the tray functions and compares the exact
 * ordered list of calls that the recording shell logged. Each test builds its own harness and
 * shell, and clears the log between phases so that a comparison covers one phase. Effects outside
 * the shell, such as removing the policy, land in the harness's separate event list.
 */
#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/recording_shell.h"

namespace sorvanelle::app {
namespace {

using test::CommandHarness;
using test::RecordingShell;
using Calls = std::vector<std::string>;

const std::string kShowRu = "\xD0\x9F\xD0\xBE\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD1\x82\xD1\x8C";
const std::string kConnectRu =
    "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8\xD1\x82\xD1\x8C";
const std::string kExitRu = "\xD0\x92\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4";

// The match is exact: "EN", "en-US", null, unparsable text and a missing file all give the Russian
// labels. Because the refresh passes true, the toggle reads as Disconnect in either language.
TEST(TrayMenu, LanguageIsEnglishOnlyForExactlyEn) {
  struct Case {
    const char* settings;  // nullptr: no settings file
    bool english;
  };
  const Case cases[] = {{nullptr, false},
                        {R"({"language":"en"})", true},
                        {R"({"language":"EN"})", false},
                        {R"({"language":"en-US"})", false},
                        {R"({"language":null})", false},
                        {"not json", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "no file");
    CommandHarness h;
    if (c.settings) test::write_whole_file(h.settings_path(), c.settings);
    RecordingShell shell;
    refresh_tray_menu(h.app, shell, true);
    const Calls english = {"image connected", "label show=Show App", "label toggle=Disconnect",
                           "label exit=Exit"};
    const Calls russian = {"image connected", "label show=" + kShowRu,
                           "label toggle=\xD0\x9E\xD1\x82\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8"
                           "\xD1\x82\xD1\x8C",
                           "label exit=" + kExitRu};
    EXPECT_EQ(shell.calls, c.english ? english : russian);
  }
}

// Icon and menu items are checked separately: without an icon the three labels are still set, and
// without items only the image changes.
TEST(TrayMenu, RefreshSkipsWhatTheTrayDoesNotHave) {
  CommandHarness h;
  RecordingShell shell;
  shell.tray_icon = false;
  refresh_tray_menu(h.app, shell, false);
  EXPECT_EQ(shell.calls, (Calls{"label show=" + kShowRu, "label toggle=" + kConnectRu,
                                "label exit=" + kExitRu}));
  shell.calls.clear();
  shell.tray_icon = true;
  shell.tray_items = false;
  refresh_tray_menu(h.app, shell, false);
  EXPECT_EQ(shell.calls, Calls{"image idle"});
}

// Ids are case-sensitive, so "Show" adds no call. Of the three clicks only the left button's
// release counts; reacting to the press too would log "show", "focus" twice.
TEST(TrayMenu, ItemsAndClicks) {
  CommandHarness h;
  RecordingShell shell;
  handle_tray_menu_event(h.app, h.state, shell, "show");
  handle_tray_menu_event(h.app, h.state, shell, "toggle");
  handle_tray_menu_event(h.app, h.state, shell, "Show");
  handle_tray_icon_click(shell, MouseButton::Left, ButtonState::Down);
  handle_tray_icon_click(shell, MouseButton::Right, ButtonState::Up);
  handle_tray_icon_click(shell, MouseButton::Left, ButtonState::Up);
  EXPECT_EQ(shell.calls, (Calls{"show", "focus", "emit tray-connect-toggle", "show", "focus"}));
  EXPECT_TRUE(h.effects.events.empty()) << "the toggle changes nothing on the native side";

  shell.calls.clear();
  // Without a main window, "show" must log nothing, not even the focus call.
  shell.main_window = false;
  handle_tray_menu_event(h.app, h.state, shell, "show");
  EXPECT_TRUE(shell.calls.empty());
}

// No core is held here, yet the policy is still removed and the tray reset before the exit.
TEST(TrayMenu, ExitCleansUpInOrderThenEnds) {
  CommandHarness h;
  RecordingShell shell;
  handle_tray_menu_event(h.app, h.state, shell, "exit");
  EXPECT_EQ(h.effects.events, Calls{"policy removed"});
  EXPECT_EQ(shell.calls, (Calls{"image idle", "label show=" + kShowRu, "label toggle=" + kConnectRu,
                                "label exit=" + kExitRu, "exit 0"}));
}

}  // namespace
}  // namespace sorvanelle::app
