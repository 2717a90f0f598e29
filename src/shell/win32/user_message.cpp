/*
 * Puts a text in front of the user, either in a modal error box or, when the test seams name a
 * file, as that file's whole content, and supplies the text for a missing WebView2 Runtime.
 */
#include "shell/win32/user_message.h"

#include <windows.h>

#include <fstream>

#include "platform/win32/wide_text.h"

namespace sorvanelle::shell::win32 {

void tell_user(const TestSeams& seams, std::string_view text) {
  if (seams.message_file) {
    // Binary mode keeps each \n a single byte, and trunc leaves just the latest text.
    std::ofstream out(*seams.message_file, std::ios::binary | std::ios::trunc);
    out << text;
    return;
  }
  const std::wstring wide = platform::win32::to_wide(text);
  MessageBoxW(nullptr, wide.c_str(), L"SorvanelleVPN", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::string_view missing_web_runtime_text() {
  return "SorvanelleVPN needs the Microsoft Edge WebView2 Runtime to show its window, and it "
         "was not found on this computer.\n\n"
         "Install the WebView2 Runtime (Evergreen) from Microsoft: "
         "https://developer.microsoft.com/microsoft-edge/webview2/\n"
         "then start SorvanelleVPN again. Nothing was changed on this computer.";
}

}  // namespace sorvanelle::shell::win32
