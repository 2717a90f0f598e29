/*
 * Turns tray clicks into calls on the Shell and brings the tray's image and labels in line with
 * the connection state. Each refresh loads the settings again to choose the label language.
 * Results of the Shell calls are dropped, so an error returned by one step does not stop those
 * after it.
 */
#include "app/tray_menu.h"

#include "runtime/core_runtime.h"
#include "settings/settings_store.h"

namespace sorvanelle::app {
namespace {

void show_window(Shell& shell) {
  if (!shell.has_main_window()) return;
  (void)shell.show_main_window();
  (void)shell.focus_main_window();
}

}  // namespace

TrayLabels tray_labels(std::string_view language, bool connected) {
  if (language == "en") return {"Show App", connected ? "Disconnect" : "Connect", "Exit"};
  return {"\xD0\x9F\xD0\xBE\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD1\x82\xD1\x8C",
          connected
              ? "\xD0\x9E\xD1\x82\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8\xD1\x82\xD1\x8C"
              : "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB8\xD1\x82\xD1\x8C",
          "\xD0\x92\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4"};
}

std::string tray_language(App& app) {
  auto settings = load_settings(app);
  if (!settings || !settings->language) return "ru";
  // Passed on as stored: "de" is returned unchanged here and becomes Russian only in tray_labels.
  return *settings->language;
}

void refresh_tray_menu(App& app, Shell& shell, bool connected) {
  const TrayLabels labels = tray_labels(tray_language(app), connected);
  // Icon and items are tested apart, so either is updated when the other is absent.
  if (shell.has_tray_icon()) {
    (void)shell.set_tray_image(connected ? TrayImage::Connected : TrayImage::Idle);
  }
  if (shell.has_tray_items()) {
    (void)shell.set_tray_item_label("show", labels.show);
    (void)shell.set_tray_item_label("toggle", labels.toggle);
    (void)shell.set_tray_item_label("exit", labels.exit);
  }
}

void handle_tray_menu_event(App& app, CoreRuntimeState& state, Shell& shell,
                            std::string_view item_id) {
  if (item_id == "show") {
    show_window(shell);
  } else if (item_id == "toggle") {
    // The page decides whether that means connect or disconnect.
    (void)shell.emit_to_page("tray-connect-toggle");
  } else if (item_id == "exit") {
    (void)stop_runtime(app, state);
    // Reached even when stop_runtime reports an error, since its result is dropped;
    // settings_effects is null unless something has set it.
    if (app.settings_effects) app.settings_effects->apply_network_policy(false);
    refresh_tray_menu(app, shell, false);
    // Comes last because it ends the event loop.
    shell.exit(0);
  }
}

void handle_tray_icon_click(Shell& shell, MouseButton button, ButtonState state) {
  if (button == MouseButton::Left && state == ButtonState::Up) show_window(shell);
}

}  // namespace sorvanelle::app
