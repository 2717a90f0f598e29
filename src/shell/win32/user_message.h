#pragma once
// A message for the user when the program cannot start: a native message box
// (there is no window or page to show it in).

#include <string_view>

#include "shell/win32/test_seams.h"

namespace sorvanelle::shell::win32 {

// Returns once the user has closed the box (test builds with a message file:
// at once, the text written to the file).
void tell_user(const TestSeams& seams, std::string_view text);

// What the user reads when the web view cannot be made: the WebView2
// Runtime is missing.
std::string_view missing_web_runtime_text();

}  // namespace sorvanelle::shell::win32
