#pragma once
// Test builds only: lets WebKitWebDriver drive the program's own window. The
// driver starts the program with --automation; the program then allows
// automation on its web context, and a driver session is handed the window's
// one view (made controlled by automation when it was built) instead of a new
// window. When the session closes that view, the window is closed the way the
// user closes it, so the same clean-up runs.
//
// A release build never compiles shell/automation.cpp: the program cannot be
// driven from outside.

#include <functional>
#include <string>

namespace sorvanelle::shell {

// The shell's web context (a WebKitWebContext) and its one view (a
// WebKitWebView) as this header sees them.
struct NativeWebContext;
struct NativeWebView;

namespace automation {

struct Driven {
  NativeWebContext* context = nullptr;
  // Built with "is-controlled-by-automation" set; followed weakly, so a
  // session that asks after the window is gone gets no view.
  NativeWebView* view = nullptr;
  // What the driver is told it drives: the product and its "major.minor.micro".
  std::string application_name;
  std::string application_version;
  std::function<void()> close_window;
};

// Call before the first page load. Keeps `driven` for the context's life.
void allow(Driven driven);

}  // namespace automation
}  // namespace sorvanelle::shell
