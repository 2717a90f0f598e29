/*
 * Runs a page's shell operation and returns JSON or a typed error. run_shell_operation checks the
 * grant first, splits the name and hands it to the window or app family; a granted name of another
 * family ends as Unavailable. window_operation tries the actions and passes other names on to
 * window_query, which answers from one state snapshot. The inner functions leave the error's
 * operation empty, and run_shell_operation fills in the full name before returning it.
 */
#include "app/window_operations.h"

namespace sorvanelle::app {
namespace {

using Json = nlohmann::ordered_json;
using OperationResult = Result<Json, ShellOperationError>;

// The pairs become a JSON object, {"width":800,"height":600} for 800 and 600, with the keys in
// this order because Json is the ordered type.
Json size_record(int width, int height) {
  return {{"width", width}, {"height", height}};
}

// A size in logical pixels: a whole number from 1 to a bound no screen reaches.
Result<int, std::string> size_arg(const JsonValue& args, std::string_view key) {
  const JsonValue* value = args.find(key);
  if (value == nullptr) return fail("missing `" + std::string(key) + "`");
  // The kind is tested first because the number is read from the integer field. 0 and 16385 are
  // refused, 1 and 16384 pass, and these bounds also make the narrowing to int below lossless.
  if (value->kind != JsonValue::Kind::Integer || value->integer < 1 || value->integer > 16384) {
    return fail("`" + std::string(key) + "` must be a whole number from 1 to 16384");
  }
  return static_cast<int>(value->integer);
}

OperationResult window_query(std::string_view name, WindowControl& window) {
  // Taken once, so the width and height in one answer come from the same snapshot.
  const WindowState s = window.state();
  if (name == "is_visible") return Json(s.visible);
  if (name == "is_minimized") return Json(s.minimized);
  if (name == "is_maximized") return Json(s.maximized);
  if (name == "is_fullscreen") return Json(s.fullscreen);
  if (name == "is_focused") return Json(s.focused);
  if (name == "is_decorated") return Json(s.decorated);
  if (name == "is_resizable") return Json(s.resizable);
  // The window keeps the shell's defaults for these.
  if (name == "is_maximizable" || name == "is_minimizable" || name == "is_closable" ||
      name == "is_enabled") {
    return Json(true);
  }
  if (name == "is_always_on_top") return Json(false);
  if (name == "title") return Json(s.title);
  if (name == "inner_size") return size_record(s.inner_width, s.inner_height);
  if (name == "outer_size") return size_record(s.outer_width, s.outer_height);
  if (name == "scale_factor") return Json(s.scale_factor);
  // Granted names without an answer here, such as theme or set_max_size, end up at this line.
  return fail(ShellOperationError{ShellOperationError::Kind::Unavailable, "", ""});
}

OperationResult window_operation(std::string_view name, WindowControl& window,
                                 const JsonValue& args) {
  if (name == "show") {
    window.show();
    return Json(nullptr);
  }
  if (name == "close") {
    window.close();
    return Json(nullptr);
  }
  if (name == "minimize") {
    window.minimize();
    return Json(nullptr);
  }
  if (name == "toggle_maximize") {
    window.toggle_maximize();
    return Json(nullptr);
  }
  if (name == "center") {
    window.center();
    return Json(nullptr);
  }
  if (name == "set_size") {
    auto width = size_arg(args, "width");
    if (!width)
      return fail(ShellOperationError{ShellOperationError::Kind::InvalidArgs, "", width.error()});
    // Both sizes are checked before set_size runs, so a bad height leaves the window untouched;
    // when both are bad, only the width is reported.
    auto height = size_arg(args, "height");
    if (!height) {
      return fail(ShellOperationError{ShellOperationError::Kind::InvalidArgs, "", height.error()});
    }
    window.set_size(*width, *height);
    return Json(nullptr);
  }
  return window_query(name, window);
}

OperationResult app_operation(std::string_view name, const AppContext& context) {
  if (name == "name") return Json(context.identity.product_name);
  if (name == "version") return Json(context.identity.version);
  if (name == "identifier") return Json(context.identity.identifier);
  return fail(ShellOperationError{ShellOperationError::Kind::Unavailable, "", ""});
}

}  // namespace

// A width of 0 in set_size gives "invalid args for plugin:window|set_size: `width` must be a whole
// number from 1 to 16384".
std::string shell_operation_error_text(const ShellOperationError& error) {
  switch (error.kind) {
    case ShellOperationError::Kind::Refused:
      return error.operation + " is not allowed for this page";
    case ShellOperationError::Kind::Unavailable:
      return error.operation + " is not available in this program";
    case ShellOperationError::Kind::InvalidArgs:
      return "invalid args for " + error.operation + ": " + error.detail;
  }
  // Reached only by a kind outside the three enumerators, since each case returns.
  return error.operation;
}

bool is_shell_operation(std::string_view command) {
  // The rest of the form is left to may_call, so "plugin:x" is true here and Refused when run.
  return command.starts_with("plugin:");
}

Result<nlohmann::ordered_json, ShellOperationError> run_shell_operation(const AppContext& context,
                                                                        WindowControl& window,
                                                                        std::string_view command,
                                                                        Origin origin,
                                                                        const JsonValue& args) {
  const std::string name(command);
  // The split below relies on this check: with no bar, find gives npos, bar + 1 wraps to 0, and
  // the whole name would serve as both family and operation.
  if (!may_call(context.page_permissions, command, context.window.label, origin)) {
    return fail(ShellOperationError{ShellOperationError::Kind::Refused, name, ""});
  }
  // may_call has checked the form "plugin:<family>|<operation>".
  const std::string_view qualified = command.substr(std::string_view("plugin:").size());
  const std::size_t bar = qualified.find('|');
  const std::string_view family = qualified.substr(0, bar);
  const std::string_view operation = qualified.substr(bar + 1);

  OperationResult result =
      family == "window" ? window_operation(operation, window, args)
      : family == "app"  ? app_operation(operation, context)
                        : fail(ShellOperationError{ShellOperationError::Kind::Unavailable, "", ""});
  if (!result) {
    ShellOperationError error = std::move(result).error();
    error.operation = name;
    return fail(std::move(error));
  }
  return std::move(result).value();
}

}  // namespace sorvanelle::app
