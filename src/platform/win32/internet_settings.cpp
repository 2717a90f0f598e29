#include "platform/internet_settings.h"

#include <windows.h>
// Needs the types of windows.h; cannot share a file with winhttp.h.
#include <wininet.h>

#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

// WinINet's own codes (12000 and up) have their messages in wininet.dll, not
// in the system's table, which only knows them as numbers.
std::string internet_error_text(DWORD code) {
  HMODULE module = GetModuleHandleW(L"wininet.dll");
  if (code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST && module != nullptr) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length != 0 && buffer != nullptr) {
      std::wstring_view text(buffer, length);
      // Trimmed as system_error_text trims, so the text can be embedded.
      while (!text.empty() &&
             (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
      }
      if (!text.empty() && text.back() == L'.') text.remove_suffix(1);
      std::string result = win32::from_wide(text);
      LocalFree(buffer);
      if (!result.empty()) return result;
    }
  }
  return win32::system_error_text(code);
}

}  // namespace

Result<void, std::string> notify_internet_settings_changed() {
  // Refreshing before the change is announced would reload the old settings.
  if (!InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0)) {
    return fail(internet_error_text(GetLastError()));
  }
  if (!InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0)) {
    return fail(internet_error_text(GetLastError()));
  }
  return {};
}

}  // namespace sorvanelle::platform
