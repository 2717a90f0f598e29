#pragma once
// The hooks the desktop shell calls: the start-up hook, the window events and
// the release of the runtime slot. Each runs on the event-loop thread.

#include <string>
#include <string_view>

#include "app/shell.h"
#include "base/result.h"
#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"

namespace sorvanelle::app {

// Once the window "main" exists (hidden): the logon task as the settings say,
// the network policy a crashed run may have left removed, the tray built.
// The tray's error is the hook's error.
Result<void, std::string> setup_app(App& app, Shell& shell);

enum class WindowEvent { CloseRequested, Destroyed, Other };

// A close request hides the window (the close goes on); the destruction of
// the window stops the core with the proxy put back, removes the policy and
// shows the tray disconnected.
void handle_window_event(App& app, CoreRuntimeState& state, Shell& shell,
                         std::string_view window_label, WindowEvent event);

// The safety net when the runtime slot itself is released: a core still held
// is stopped with its proxy put back.
void drop_core_runtime_state(App& app, CoreRuntimeState& state);

}  // namespace sorvanelle::app
