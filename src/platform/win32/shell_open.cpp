#include "platform/shell_open.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {

Result<void, std::string> open_with_shell(std::string_view link) {
  const std::wstring wide = win32::to_wide(link);
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Not a real handle: an integer for backward compatibility, above 32 on success.
  const auto code = reinterpret_cast<std::intptr_t>(result);
  if (code > 32) return {};
  return fail("ShellExecuteW failed with code " + std::to_string(code));
}

}  // namespace sorvanelle::platform
