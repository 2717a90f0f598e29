#include "platform/environment.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {

std::optional<std::string> environment_variable(std::string_view name) {
  const std::wstring wide_name = win32::to_wide(name);
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    // A variable set to the empty text also answers 0, but without an error.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  const DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (written >= size) return std::nullopt;  // changed between the two calls
  value.resize(written);
  return win32::from_wide_exact(value);
}

}  // namespace sorvanelle::platform
