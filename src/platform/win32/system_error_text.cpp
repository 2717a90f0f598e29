#include "platform/win32/system_error_text.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "platform/win32/wide_text.h"

namespace sorvanelle::platform::win32 {
namespace {

std::string hex_code(const char* kind, std::uint32_t code) {
  char text[48];
  std::snprintf(text, sizeof text, "%s 0x%08lX", kind, static_cast<unsigned long>(code));
  return text;
}

// Empty when the module has no message for the code.
std::string format_message(DWORD flags, HMODULE module, DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, module,
                     code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.back() == L'.') text.remove_suffix(1);
  std::string result = from_wide(text);
  LocalFree(buffer);
  return result;
}

}  // namespace

std::string system_error_text(std::uint32_t code) {
  std::string text = format_message(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
  return text.empty() ? hex_code("system error", code) : text;
}

std::string hresult_text(std::int32_t hr) {
  const auto value = static_cast<HRESULT>(hr);
  if (HRESULT_FACILITY(value) == FACILITY_WIN32) return system_error_text(HRESULT_CODE(value));
  std::string text = format_message(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(hr));
  return text.empty() ? hex_code("HRESULT", static_cast<std::uint32_t>(hr)) : text;
}

std::string ntstatus_text(std::int32_t status) {
  // Most NTSTATUS values have a Win32 twin whose message is the familiar one.
  // ntdll is in every process; its mapper is looked up rather than imported
  // because the import library is not among those this layer links.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  using Mapper = ULONG(WINAPI*)(LONG);
  const auto to_win32 = ntdll == nullptr ? nullptr
                                         : reinterpret_cast<Mapper>(reinterpret_cast<void (*)()>(
                                               GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  if (to_win32 != nullptr) {
    const ULONG code = to_win32(status);
    if (code != ERROR_MR_MID_NOT_FOUND) {
      std::string text = format_message(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
      if (!text.empty()) return text;
    }
  }
  std::string text = format_message(FORMAT_MESSAGE_FROM_HMODULE, ntdll, static_cast<DWORD>(status));
  return text.empty() ? hex_code("NTSTATUS", static_cast<std::uint32_t>(status)) : text;
}

}  // namespace sorvanelle::platform::win32
