#include "platform/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/random.h"
#include "platform/win32/system_error_text.h"

namespace sorvanelle::platform {
namespace {

// ".<name>.tmp-<16 hex digits>" beside the target: the same folder keeps the
// rename on one volume, and the random part keeps two writers apart.
Result<std::filesystem::path, std::string> temporary_name(const std::filesystem::path& target) {
  std::array<std::uint8_t, 8> bytes{};
  if (auto filled = fill_random(bytes); !filled) return fail(filled.error());
  std::wstring suffix;
  for (const std::uint8_t byte : bytes) {
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    suffix += kDigits[byte >> 4];
    suffix += kDigits[byte & 0x0F];
  }
  return target.parent_path() / (L"." + target.filename().native() + L".tmp-" + suffix);
}

// The system text of `error`, after the temporary file is gone.
Failure<std::string> abandon(HANDLE file, const std::filesystem::path& temporary, DWORD error) {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  DeleteFileW(temporary.c_str());
  return fail(win32::system_error_text(error));
}

}  // namespace

// Writes the temporary file and moves it to `path`; with `replace` false an
// existing target stays and the answer is false.
Result<bool, std::string> write_through_temporary(const std::filesystem::path& path,
                                                  std::string_view bytes, bool replace) {
  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // A clash with a leftover of the same random name is unlikely; try again then.
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    auto name = temporary_name(path);
    if (!name) return fail(name.error());
    temporary = std::move(*name);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // Not ours to delete: someone else's file, or nothing was created.
      if (error != ERROR_FILE_EXISTS || attempt >= 8) {
        return fail(win32::system_error_text(error));
      }
    }
  }

  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      return abandon(file, temporary, GetLastError());
    }
    // A file write that succeeds moves at least one byte; guard the loop anyway.
    if (written == 0) return abandon(file, temporary, ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) return abandon(file, temporary, GetLastError());
  if (!CloseHandle(file)) return abandon(INVALID_HANDLE_VALUE, temporary, GetLastError());
  // A reader that opened the target without FILE_SHARE_DELETE (another
  // program, a virus scanner) makes the replace fail for as long as it holds
  // the file; such opens are short, so wait up to about a second before giving up.
  for (int attempt = 0;; ++attempt) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(temporary.c_str(), path.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
      DeleteFileW(temporary.c_str());
      return false;
    }
    const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!busy || attempt == 50) return abandon(INVALID_HANDLE_VALUE, temporary, error);
    Sleep(20);
  }
}

Result<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                            std::string_view bytes) {
  auto written = write_through_temporary(path, bytes, true);
  if (!written) return fail(std::move(written).error());
  return {};
}

Result<bool, std::string> write_file_atomic_new(const std::filesystem::path& path,
                                                std::string_view bytes) {
  return write_through_temporary(path, bytes, false);
}

}  // namespace sorvanelle::platform
