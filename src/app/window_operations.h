#pragma once
// The shell operations the page may call ("plugin:<family>|<operation>"),
// checked against the page's grant and run on the window. Operations the
// grant allows but this program does not carry answer so plainly instead of
// pretending to work.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_context.h"
#include "app/page_permissions.h"
#include "base/json_value.h"
#include "base/result.h"

namespace sorvanelle::app {

struct WindowState {
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool focused = false;
  bool decorated = false;
  bool resizable = false;
  std::string title;
  int inner_width = 0;  // physical pixels
  int inner_height = 0;
  int outer_width = 0;
  int outer_height = 0;
  double scale_factor = 1;
};

// The window "main" as the operations see it. Every call runs on the event
// loop's thread.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual WindowState state() = 0;
  virtual void show() = 0;
  // Starts the close path: the same as the user closing the window.
  virtual void close() = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void center() = 0;
  // Logical pixels; the user still cannot resize the window.
  virtual void set_size(int width, int height) = 0;
};

struct ShellOperationError {
  enum class Kind {
    Refused,      // outside the grant, another window or a remote page
    Unavailable,  // granted, but not carried by this program
    InvalidArgs,
  };
  Kind kind;
  std::string operation;  // the name as called
  std::string detail;     // InvalidArgs only
};

// What the page receives.
std::string shell_operation_error_text(const ShellOperationError& error);

// True for a name of the form "plugin:..." (whether or not it is granted).
bool is_shell_operation(std::string_view command);

// Checks the grant for the window "main" at `origin`, then runs the operation.
Result<nlohmann::ordered_json, ShellOperationError> run_shell_operation(const AppContext& context,
                                                                        WindowControl& window,
                                                                        std::string_view command,
                                                                        Origin origin,
                                                                        const JsonValue& args);

}  // namespace sorvanelle::app
