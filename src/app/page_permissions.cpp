/*
 * Decides by exact match against a fixed allow list whether a page may run a named shell
 * operation. The constant tables are kept per family; build_page_permissions flattens them into
 * pairs of family and operation, bound to one window label and one origin. may_call searches that
 * flat list, so a name absent from the tables is refused without further handling. Neither
 * function keeps state: the caller holds the PagePermissions and passes it to each check.
 */
#include "app/page_permissions.h"

#include <algorithm>
#include <span>

namespace sorvanelle::app {
namespace {

// The default set of each core family and of the updater, plus the window
// actions that the frameless page's own title bar and layout call. The rest of
// the window family (hide, set_focus, start_dragging, set_title, ...) is
// refused.
constexpr std::string_view kApp[] = {
    "name",          "version",           "identifier",      "bundle_type",
    "shell_version", "register_listener", "remove_listener",
};
constexpr std::string_view kEvent[] = {"listen", "unlisten", "emit", "emit_to"};
constexpr std::string_view kImage[] = {"new", "from_bytes", "from_path", "rgba", "size"};
constexpr std::string_view kMenu[] = {
    "new",
    "append",
    "prepend",
    "insert",
    "remove",
    "remove_at",
    "items",
    "get",
    "popup",
    "create_default",
    "set_as_app_menu",
    "set_as_window_menu",
    "text",
    "set_text",
    "is_enabled",
    "set_enabled",
    "set_accelerator",
    "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",
    "is_checked",
    "set_checked",
    "set_icon",
};
constexpr std::string_view kPath[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute",
};
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kTray[] = {
    "new",
    "get_by_id",
    "remove_by_id",
    "set_icon",
    "set_menu",
    "set_tooltip",
    "set_title",
    "set_visible",
    "set_temp_dir_path",
    "set_icon_as_template",
    "set_show_menu_on_left_click",
};
constexpr std::string_view kWebview[] = {
    "get_all_webviews",
    "webview_position",
    "webview_size",
    "internal_toggle_devtools",
};
// A name listed here can still fail: window_operation carries only some of them, so set_min_size
// passes may_call and then answers Unavailable rather than Refused.
constexpr std::string_view kWindow[] = {
    // queries
    "get_all_windows",
    "scale_factor",
    "inner_position",
    "outer_position",
    "inner_size",
    "outer_size",
    "is_fullscreen",
    "is_minimized",
    "is_maximized",
    "is_focused",
    "is_decorated",
    "is_resizable",
    "is_maximizable",
    "is_minimizable",
    "is_closable",
    "is_visible",
    "is_enabled",
    "title",
    "current_monitor",
    "primary_monitor",
    "monitor_from_point",
    "available_monitors",
    "cursor_position",
    "theme",
    "is_always_on_top",
    "internal_toggle_maximize",
    // actions
    "show",
    "close",
    "minimize",
    "toggle_maximize",
    "center",
    "set_size",
    "set_min_size",
    "set_max_size",
    "set_resizable",
};
constexpr std::string_view kUpdater[] = {"check", "download", "install", "download_and_install"};

struct FamilyGrant {
  std::string_view family;
  std::span<const std::string_view> operations;
};

// A family table takes effect only through a row here, since build_page_permissions walks this
// array alone.
constexpr FamilyGrant kGranted[] = {
    {"app", kApp},       {"event", kEvent},         {"image", kImage}, {"menu", kMenu},
    {"path", kPath},     {"resources", kResources}, {"tray", kTray},   {"webview", kWebview},
    {"window", kWindow}, {"updater", kUpdater},
};

constexpr std::string_view kPrefix = "plugin:";

}  // namespace

PagePermissions build_page_permissions() {
  PagePermissions permissions;
  for (const FamilyGrant& family : kGranted) {
    for (std::string_view operation : family.operations) {
      permissions.grants.push_back({std::string(family.family), std::string(operation)});
    }
  }
  // Must equal the label that run_shell_operation takes from context.window.label, or each of the
  // page's calls is refused.
  permissions.window_pattern = "main";
  permissions.origin = Origin::Local;
  return permissions;
}

// For "plugin:window|close" the prefix is 7 characters, the bar sits at 6 in the rest, and the
// pair looked up is "window" and "close".
bool may_call(const PagePermissions& permissions, std::string_view command,
              std::string_view window_label, Origin origin) {
  if (!command.starts_with(kPrefix)) return false;
  std::string_view name = command.substr(kPrefix.size());
  // The split is at the first bar, so "plugin:window|close|x" yields the operation "close|x",
  // which equals no granted name.
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) return false;
  const std::string_view family = name.substr(0, bar);
  const std::string_view operation = name.substr(bar + 1);
  if (family.empty() || operation.empty()) return false;
  if (origin != permissions.origin) return false;
  // An empty pattern refuses every label; without that test an empty label would equal it and
  // pass.
  if (permissions.window_pattern.empty() || window_label != permissions.window_pattern)
    return false;
  return std::any_of(permissions.grants.begin(), permissions.grants.end(),
                     [&](const PageGrant& grant) {
                       // Both halves must match within one grant: "close" is granted to window and
                       // resources, yet "plugin:app|close" is refused.
                       return grant.family == family && grant.operation == operation;
                     });
}

}  // namespace sorvanelle::app
