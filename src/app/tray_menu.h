#pragma once
// The tray's menu: labels in the settings' language, the image and the toggle
// label following the connection, and what each item does.

#include <string>
#include <string_view>

#include "app/shell.h"
#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"

namespace sorvanelle::app {

// English only when `language` is exactly "en"; Russian otherwise.
TrayLabels tray_labels(std::string_view language, bool connected);

// The language of the settings as the tray reads them: "ru" when the field is
// unset or the file cannot be read.
std::string tray_language(App& app);

// The image and the three labels for the connection state; never fails.
void refresh_tray_menu(App& app, Shell& shell, bool connected);

// A click on menu item `item_id`: "show", "toggle" or "exit" (any other id
// does nothing). Exit stops the core with the proxy put back, removes the
// network policy, shows the tray disconnected and ends the program with 0.
void handle_tray_menu_event(App& app, CoreRuntimeState& state, Shell& shell,
                            std::string_view item_id);

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

// A left click released on the icon shows the window; nothing else does.
void handle_tray_icon_click(Shell& shell, MouseButton button, ButtonState state);

}  // namespace sorvanelle::app
