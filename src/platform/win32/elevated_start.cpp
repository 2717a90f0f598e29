#include "platform/elevated_start.h"

#include <windows.h>

#include <shellapi.h>

namespace sorvanelle::platform {

std::intptr_t start_elevated(const std::filesystem::path& program) {
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"runas", program.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Not a real handle: an integer for backward compatibility.
  return reinterpret_cast<std::intptr_t>(result);
}

}  // namespace sorvanelle::platform
