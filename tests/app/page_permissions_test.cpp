#include "app/page_permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace sorvanelle::app {
namespace {

class PagePermissionsTest : public ::testing::Test {
 protected:
  bool from_main(std::string_view command) const {
    return may_call(permissions_, command, "main", Origin::Local);
  }

  const PagePermissions permissions_ = build_page_permissions();
};

TEST_F(PagePermissionsTest, MainWindowMayCallGrantedOperations) {
  const char* const granted[] = {
      // the page's own title bar and layout
      "plugin:window|show",
      "plugin:window|close",
      "plugin:window|minimize",
      "plugin:window|toggle_maximize",
      "plugin:window|center",
      "plugin:window|set_size",
      "plugin:window|set_min_size",
      "plugin:window|set_max_size",
      "plugin:window|set_resizable",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|is_visible",
      "plugin:window|available_monitors",
      // every updater operation
      "plugin:updater|check",
      "plugin:updater|download",
      "plugin:updater|install",
      "plugin:updater|download_and_install",
      // one or more of each other family
      "plugin:app|name",
      "plugin:app|version",
      "plugin:app|identifier",
      "plugin:app|shell_version",
      "plugin:event|listen",
      "plugin:event|emit_to",
      "plugin:image|from_bytes",
      "plugin:menu|set_as_help_menu_for_nsapp",
      "plugin:path|resolve_directory",
      "plugin:resources|close",
      "plugin:tray|set_tooltip",
      "plugin:tray|set_show_menu_on_left_click",
      "plugin:webview|internal_toggle_devtools",
  };
  for (const char* command : granted) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(from_main(command));
  }
}

TEST_F(PagePermissionsTest, OperationsOutsideTheGrantAreRefused) {
  const char* const refused[] = {
      "plugin:window|hide",
      "plugin:window|set_focus",
      "plugin:window|start_dragging",
      "plugin:window|start_resize_dragging",
      "plugin:window|unminimize",
      "plugin:window|maximize",
      "plugin:window|unmaximize",
      "plugin:window|set_title",
      "plugin:window|set_position",
      "plugin:window|set_decorations",
      "plugin:window|set_always_on_top",
      "plugin:window|set_always_on_bottom",
      "plugin:window|set_fullscreen",
      "plugin:window|set_skip_taskbar",
      "plugin:window|set_icon",
      "plugin:window|set_closable",
      "plugin:window|set_focusable",
      "plugin:window|set_enabled",
      "plugin:window|set_content_protected",
      "plugin:window|set_progress_bar",
      "plugin:window|request_user_attention",
      "plugin:window|set_cursor_icon",
      "plugin:window|create",
      "plugin:window|destroy",
      "plugin:webview|create_webview",
      "plugin:webview|create_webview_window",
      "plugin:webview|webview_close",
      "plugin:webview|webview_hide",
      "plugin:webview|set_webview_size",
      "plugin:webview|set_webview_zoom",
      "plugin:webview|reparent",
      "plugin:webview|print",
      "plugin:webview|clear_all_browsing_data",
      "plugin:app|app_hide",
      "plugin:app|app_show",
      "plugin:app|default_window_icon",
      "plugin:app|set_app_theme",
      "plugin:app|set_dock_visibility",
      "plugin:app|remove_data_store",
      // families that are not granted at all
      "plugin:fs|read_file",
      "plugin:shell|open",
  };
  for (const char* command : refused) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(from_main(command));
  }
}

TEST_F(PagePermissionsTest, OnlyTheExactPluginFormIsAccepted) {
  const std::string_view malformed[] = {
      "",
      "plugin:",
      "plugin:window",
      "plugin:window|",
      "plugin:|close",
      "plugin:|",
      "window|close",
      "close",
      "plugin:window|close|close",
      "plugin:window||close",
      "plugin:window:close",
      "plugin:core:window|close",
      " plugin:window|close",
      "plugin:window|close ",
      "plugin: window|close",
      "Plugin:window|close",
      "plugin:Window|close",
      "plugin:window|Close",
      "plugin:window|close/",
      std::string_view("plugin:window|close\0", 20),
  };
  ASSERT_TRUE(from_main("plugin:window|close"));
  for (std::string_view command : malformed) {
    SCOPED_TRACE(std::string(command));
    EXPECT_FALSE(from_main(command));
  }
}

TEST_F(PagePermissionsTest, OnlyTheMainWindowAtTheLocalOriginIsGranted) {
  struct Caller {
    std::string_view label;
    Origin origin;
    bool granted;
  };
  const Caller callers[] = {
      {"main", Origin::Local, true},   {"main", Origin::Remote, false},
      {"other", Origin::Local, false}, {"Main", Origin::Local, false},
      {"main ", Origin::Local, false}, {"", Origin::Local, false},
      {"*", Origin::Local, false},     {"other", Origin::Remote, false},
  };
  for (const char* command : {"plugin:window|close", "plugin:updater|check"}) {
    for (const Caller& caller : callers) {
      SCOPED_TRACE(std::string(command) + " from '" + std::string(caller.label) +
                   (caller.origin == Origin::Local ? "' local" : "' remote"));
      EXPECT_EQ(may_call(permissions_, command, caller.label, caller.origin), caller.granted);
    }
  }
}

TEST_F(PagePermissionsTest, GrantHoldsEachFamilysOperationsOnce) {
  const std::map<std::string, int> expected = {
      {"app", 7},       {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
      {"resources", 1}, {"tray", 11}, {"webview", 4}, {"window", 35}, {"updater", 4},
  };
  std::map<std::string, int> counted;
  std::set<std::string> seen;
  for (const PageGrant& grant : permissions_.grants) {
    const std::string command = "plugin:" + grant.family + "|" + grant.operation;
    SCOPED_TRACE(command);
    EXPECT_TRUE(seen.insert(command).second) << "granted twice";
    EXPECT_TRUE(from_main(command));
    ++counted[grant.family];
  }
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(permissions_.grants.size(), 101u);
}

// The check reads the grant it is given, not a built-in list or label.
TEST(PagePermissionsCheck, FollowsTheGrantItIsGiven) {
  const PagePermissions settings_only{
      .grants = {{"window", "hide"}},
      .window_pattern = "settings",
      .origin = Origin::Local,
  };
  EXPECT_TRUE(may_call(settings_only, "plugin:window|hide", "settings", Origin::Local));
  EXPECT_FALSE(may_call(settings_only, "plugin:window|hide", "main", Origin::Local));
  EXPECT_FALSE(may_call(settings_only, "plugin:window|close", "settings", Origin::Local));

  // A grant that names no window reaches none, not the caller without a label.
  const PagePermissions no_window{.grants = {{"window", "close"}}, .window_pattern = ""};
  EXPECT_FALSE(may_call(no_window, "plugin:window|close", "", Origin::Local));
  EXPECT_FALSE(may_call(no_window, "plugin:window|close", "main", Origin::Local));
}

}  // namespace
}  // namespace sorvanelle::app
