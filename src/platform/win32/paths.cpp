#include "platform/paths.h"

#include <windows.h>
// These need the types of windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

using GetTempPath2WFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W (Windows 11, later 10 updates) gives SYSTEM processes a folder
// of their own instead of the shared Windows\Temp. Older systems and Wine 8 do
// not have it, so it is looked up rather than imported.
GetTempPath2WFunction find_get_temp_path2() {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  return reinterpret_cast<GetTempPath2WFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "GetTempPath2W")));
}

}  // namespace

Result<std::filesystem::path, std::string> roaming_app_data_dir() {
  wchar_t* folder = nullptr;
  const HRESULT hr =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  if (FAILED(hr)) {
    CoTaskMemFree(folder);
    return fail(win32::hresult_text(hr));
  }
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path;
}

std::filesystem::path temp_dir() {
  // Both functions take at most MAX_PATH + 1 characters, the final separator included.
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD capacity = MAX_PATH + 1;
  DWORD length = 0;
  if (const auto get_temp_path2 = find_get_temp_path2()) length = get_temp_path2(capacity, buffer);
  if (length == 0 || length > capacity) length = GetTempPathW(capacity, buffer);
  if (length == 0 || length > capacity) return {};
  std::wstring folder(buffer, length);
  // Drop the separator the functions append, but keep a drive root such as "C:\".
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return std::filesystem::path(folder);
}

Result<std::filesystem::path, std::string> executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail(win32::system_error_text(GetLastError()));
    // A truncated name fills the buffer exactly; anything shorter is complete.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() > 65536) return fail(win32::system_error_text(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::optional<std::string>> process_arguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::vector<std::optional<std::string>> result;
  result.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result.push_back(win32::from_wide_exact(arguments[i]));
  LocalFree(arguments);
  return result;
}

}  // namespace sorvanelle::platform
