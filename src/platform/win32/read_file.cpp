#include "platform/read_file.h"

#include <windows.h>

#include "platform/win32/system_error_text.h"

namespace sorvanelle::platform {

Result<std::string, std::string> read_file(const std::filesystem::path& path) {
  // A file another writer is just moving into place, or one a virus scanner
  // holds, refuses to open for a moment with a sharing violation; both pass
  // quickly, so try again for about a second before giving up.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0;; ++attempt) {
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || attempt == 50) {
      return fail(win32::system_error_text(error));
    }
    Sleep(20);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return fail(win32::system_error_text(error));
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  return content;
}

}  // namespace sorvanelle::platform
