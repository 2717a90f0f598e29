#include "platform/read_file.h"

#include <windows.h>

#include "platform/win32/file_turns.h"
#include "platform/win32/system_error_text.h"

namespace sorvanelle::platform {

Result<void, std::string> read_file_pieces(const std::filesystem::path& path,
                                           const std::function<bool(std::string_view)>& sink) {
  // Delete sharing lets a writer replace the file (or the core's log be
  // started afresh) while we read the old one. Something else that holds the
  // file without sharing (a virus scanner, a writer of another program) makes
  // the open fail with a sharing violation for a moment; try again for about
  // a second before giving up.
  // A replace by one of our writers waits until this read is done.
  const win32::ReadTurn turn(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0;; ++attempt) {
    file = CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || attempt == 50) {
      return fail(win32::system_error_text(error));
    }
    Sleep(20);
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return fail(win32::system_error_text(error));
    }
    if (got == 0 || !sink(std::string_view(buffer, got))) break;
  }
  CloseHandle(file);
  return {};
}

}  // namespace sorvanelle::platform
