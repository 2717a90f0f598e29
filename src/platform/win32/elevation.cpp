#include "platform/elevation.h"

#include <windows.h>

#include "platform/win32/system_error_text.h"

namespace sorvanelle::platform {

Result<bool, std::string> process_is_elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return fail(win32::system_error_text(GetLastError()));
  }
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  const DWORD error = GetLastError();
  CloseHandle(token);
  if (!ok) return fail(win32::system_error_text(error));
  return elevation.TokenIsElevated != 0;
}

}  // namespace sorvanelle::platform
